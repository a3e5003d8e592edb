// Stands in for a program that the code under test starts (a scheme's handler, msiexec): records
// the command line it received.
#include "RecordCommandLine.h"

int main()
{
    return tovik::windows_tests::recordCommandLine();
}
