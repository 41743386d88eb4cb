#include "PackDictionary.h"

#define ZDICT_STATIC_LINKING_ONLY // the learning's own parameters
#include <zdict.h>
#include <zstd.h>

#include <new>
#include <vector>

namespace kit {

namespace {

// The text is cut into runs of whole lines about this long: zstd learns from many samples, each of them
// like what it will pack.
const size_t kSampleSize = 4096;
// The level the dictionary's tables are tuned for: the re-packer's.
const int kLearntForLevel = 19;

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

// One pass with fixed parameters, where zstd's default tries several and keeps the best: on syslog text
// they learn as good a dictionary (within 0.1 %) in a third of the memory, about 4 MB, which the learning
// thread's heap may keep afterwards.
ZDICT_fastCover_params_t LearningParameters()
{
    ZDICT_fastCover_params_t parameters {};
    parameters.k = 1024; // segment length
    parameters.d = 8; // length of the strings it counts
    parameters.f = 16; // log2 of its table of their counts
    parameters.accel = 1;
    parameters.splitPoint = 1.0; // learn from every sample; none is kept back to test with
    parameters.zParams.compressionLevel = kLearntForLevel;
    return parameters;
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
        size_t size = ZDICT_trainFromBuffer_fastCover(
            bytes.get(), capacity, text.data(), sizes.data(), unsigned(sizes.size()), LearningParameters());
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
