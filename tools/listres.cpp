// listres: lists the resources attached to an executable, one a line: 'TYPE' ID SIZE NAME.
//
//     listres FILE
//
// Exits 1 with one line on stderr when the file can't be read, is no executable or carries no resources.

#include "ResourceArchive.h"

#include <Resources.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: listres FILE\n");
        return 2;
    }
    BResources resources;
    std::string error;
    if (resources.SetTo(argv[1], &error) != B_OK) {
        fprintf(stderr, "listres: %s\n", error.c_str());
        return 1;
    }
    resource_info info;
    for (int32 i = 0; resources.GetResourceInfo(i, &info); i++)
        printf("%s %d %zu %s\n", kit::TypeCodeString(info.type).c_str(), int(info.id), info.size,
            info.name.c_str());
    return fflush(stdout) == 0 ? 0 : 1;
}
