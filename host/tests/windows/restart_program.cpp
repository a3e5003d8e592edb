// Restarts itself as restart_app does: the same executable with the same arguments. The copy
// started that way (it finds TOVIK_RESTARTED set) records its command line instead.
#include "RecordCommandLine.h"
#include "update/ProgramImage.h"

int main(int argc, char** argv)
{
    if (GetEnvironmentVariableW(L"TOVIK_RESTARTED", nullptr, 0))
        return tovik::windows_tests::recordCommandLine();
    SetEnvironmentVariableW(L"TOVIK_RESTARTED", L"1");
    return tovik::update::startProgram(tovik::update::currentProgramImage(argc, argv)) ? 0 : 3;
}
