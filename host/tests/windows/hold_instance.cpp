// Stands in for a running program: takes the instance channel of the name it is given and holds it
// until it is killed.
#include "desktop/SingleInstance.h"

#include <windows.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    auto claim = tovik::desktop::SingleInstance::claim(argv[1], {}, [](std::vector<std::string>) {});
    if (!claim.channel)
        return 3;
    Sleep(INFINITE);
}
