; A stand-in NSIS installer for the tests: records the command line it was started with to the file
; that TOVIK_LAUNCH_RECORD names (written aside, then renamed, as record_launch.exe does) and ends.
; A 64-bit stub: Wine here runs 64-bit programs only, and the default 32-bit stub does nothing there.
Unicode true
Target amd64-unicode
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUTPUT}"

Section
  ReadEnvStr $0 TOVIK_LAUNCH_RECORD
  FileOpen $1 "$0.partial" w
  FileWriteUTF16LE $1 $CMDLINE
  FileClose $1
  Rename "$0.partial" "$0"
SectionEnd
