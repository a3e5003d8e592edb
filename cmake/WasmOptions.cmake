# Compile and link options of every WebAssembly build of the interface: the program and the benches
# that measure it. Include after project() in a build configured with emcmake.

# Exceptions must be on for every compile and the link, or nlohmann/json aborts on bad network input.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions -lembind -sALLOW_MEMORY_GROWTH=1)

# The program is built as Release (-O3 for compiling and linking): speed over size. The module is
# loaded from the program's own executable, so its size costs little (about 440 KB against 310 KB
# at -Oz), while every incoming event and every view update runs through it; at -Oz the realtime
# link decoded events about 15 % slower than the official client, at -O3 it is ahead
# (bench/run-realtime.sh). Areas that only build screens are compiled for size (ui/CMakeLists.txt).
