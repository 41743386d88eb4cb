#include "PackDictionary.h"

#include <zdict.h>
#include <zstd.h>

#include <new>
#include <vector>

namespace kit {

namespace {

// The text is cut into runs of whole lines about this long: zstd learns from many samples, each of them
// like what it will pack.
const size_t kSampleSize = 4096;

std::vector<size_t> SampleSizes(std::string_view text)
{
    std::vector<size_t> sizes;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start + kSampleSize);
        if (end == std::string_view::npos)
            break;
        sizes.push_back(end + 1 - start);
        start = end + 1;
    }
    return sizes;
}

} // namespace

PackDictionary::PackDictionary(std::unique_ptr<char[]> bytes, size_t size, void* decoding)
    : fBytes(std::move(bytes))
    , fSize(size)
    , fDecoding(decoding)
{
}

PackDictionary::~PackDictionary()
{
    ZSTD_freeDDict(static_cast<ZSTD_DDict*>(fDecoding));
}

std::shared_ptr<const PackDictionary> PackDictionary::Learn(std::string_view text, size_t capacity)
{
    try {
        std::vector<size_t> sizes = SampleSizes(text);
        // zstd refuses to learn from fewer samples; a text this short gains little from a dictionary anyway.
        if (sizes.size() < 8)
            return nullptr;
        std::unique_ptr<char[]> bytes(new char[capacity]);
        size_t size
            = ZDICT_trainFromBuffer(bytes.get(), capacity, text.data(), sizes.data(), unsigned(sizes.size()));
        if (ZDICT_isError(size))
            return nullptr;
        ZSTD_DDict* decoding = ZSTD_createDDict(bytes.get(), size);
        if (decoding == nullptr)
            return nullptr;
        PackDictionary* dictionary = new (std::nothrow) PackDictionary(std::move(bytes), size, decoding);
        if (dictionary == nullptr) {
            ZSTD_freeDDict(decoding);
            return nullptr;
        }
        return std::shared_ptr<const PackDictionary>(dictionary);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace kit
