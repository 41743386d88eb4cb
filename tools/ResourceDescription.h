#pragma once

// The resource description: the readable text the resource compiler turns into a resource archive.
//
// One statement a line; '#' starts a comment outside quotes. A resource opens with
//
//     resource 'TYPE' ID "NAME"        four-character type, signed 32-bit id, optional name
//
// and is followed by the statements that make up its data, appended in order:
//
//     string "TEXT"                    the text and a terminating NUL; escapes \\ \" \n \t \r \0 \xHH
//     zeros COUNT                      COUNT bytes of 0
//     int32 VALUE                      4 bytes, little-endian; decimal or 0x hex, signed or unsigned
//     icon SIZE                        a SIZE × SIZE icon: SIZE rows of 2 × SIZE hex digits, one palette
//       ROW                            index per pixel (spaces inside a row are ignored), closed by
//       ...                            a line holding only
//     end
//
// Type and id together, and type and name together, are unique.

#include "ResourceArchive.h"

#include <string>
#include <vector>

// Fills `entries` in the order of the text, or returns false with "FILE:LINE: what is wrong" in `error`.
bool ParseResourceDescription(const std::string& text, const std::string& fileName,
    std::vector<kit::ResourceEntry>* entries, std::string* error);
