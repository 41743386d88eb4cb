// kelvane-rc: compiles a resource description into a resource archive, and writes the C source that
// carries the archive into a program as its kit_resources section.
//
//     kelvane-rc INPUT.rdef -o ARCHIVE [-s SOURCE.c]

#include "ResourceArchive.h"
#include "ResourceDescription.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const char* kUsage = "usage: kelvane-rc INPUT.rdef -o ARCHIVE [-s SOURCE.c]";

bool ReadText(const std::string& path, std::string* text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        fprintf(stderr, "kelvane-rc: cannot read %s: %s\n", path.c_str(), strerror(errno));
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    *text = contents.str();
    return true;
}

// Writes beside the target and renames, so that a failed run never leaves half a file for the build to use.
bool WriteFile(const std::string& path, const void* data, size_t size)
{
    std::string temporary = path + ".tmp";
    FILE* file = fopen(temporary.c_str(), "wb");
    bool written = file != nullptr && fwrite(data, 1, size, file) == size;
    int error = errno;
    if (file != nullptr && fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        fprintf(stderr, "kelvane-rc: cannot write %s: %s\n", path.c_str(), strerror(error));
        remove(temporary.c_str());
    }
    return written;
}

// The path as the inside of a C string literal holding an assembler string: quoted for the assembler,
// then again for C.
std::string QuotedTwice(const std::string& path)
{
    std::string forAssembler, forC;
    for (char c : path) {
        if (c == '"' || c == '\\')
            forAssembler += '\\';
        forAssembler += c;
    }
    for (char c : forAssembler) {
        if (c == '"' || c == '\\')
            forC += '\\';
        forC += c;
    }
    return forC;
}

std::string CarrierSource(const std::string& archive)
{
    return std::string("/* Made by kelvane-rc: puts the resource archive into the program as its ")
        + kit::kResourceSectionName
        + " section. */\n"
          "__asm__(\".pushsection "
        + kit::kResourceSectionName
        + ",\\\"a\\\",@progbits\\n\"\n"
          "        \".incbin \\\""
        + QuotedTwice(archive)
        + "\\\"\\n\"\n"
          "        \".popsection\\n\");\n";
}

} // namespace

int main(int argc, char** argv)
{
    std::string input, archive, source;
    for (int i = 1; i < argc; i++) {
        std::string argument = argv[i];
        if ((argument == "-o" || argument == "-s") && i + 1 < argc)
            (argument == "-o" ? archive : source) = argv[++i];
        else if (input.empty() && !argument.empty() && argument[0] != '-')
            input = argument;
        else {
            fprintf(stderr, "%s\n", kUsage);
            return 2;
        }
    }
    if (input.empty() || archive.empty()) {
        fprintf(stderr, "%s\n", kUsage);
        return 2;
    }

    std::string text, error;
    if (!ReadText(input, &text))
        return 1;
    std::vector<kit::ResourceEntry> entries;
    if (!ParseResourceDescription(text, input, &entries, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<uint8> bytes = kit::WriteResourceArchive(entries);
    if (!WriteFile(archive, bytes.data(), bytes.size()))
        return 1;
    if (!source.empty()) {
        std::string carrier = CarrierSource(archive);
        if (!WriteFile(source, carrier.data(), carrier.size()))
            return 1;
    }
    return 0;
}
