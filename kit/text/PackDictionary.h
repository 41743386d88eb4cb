#pragma once

// A zstd dictionary learnt from a log's own lines, with which cold blocks are re-packed (BlockRepacker.h):
// a block of a log's older text shares its templates, hosts and words with every other, and a dictionary of
// them saves each frame from spelling them out again. Decoding a frame packed with it reads through the
// digested form kept here, made once, so that a reader pays nothing per block for the dictionary.
//
// Threads: made on one thread; then read by any number at once, and kept alive by every frame packed with
// it.

#include <memory>
#include <string_view>

namespace kit {

class PackDictionary {
public:
    // Learns a dictionary of at most `capacity` bytes from `text`, whole lines; null when the text is too
    // little or too uniform to learn from, or memory is short.
    static std::shared_ptr<const PackDictionary> Learn(std::string_view text, size_t capacity);
    ~PackDictionary();
    PackDictionary(const PackDictionary&) = delete;
    PackDictionary& operator=(const PackDictionary&) = delete;

    const void* Bytes() const { return fBytes.get(); }
    size_t Size() const { return fSize; }
    // zstd's digested form for decoding (a ZSTD_DDict).
    const void* Decoding() const { return fDecoding; }

private:
    PackDictionary(std::unique_ptr<char[]> bytes, size_t size, void* decoding);

    std::unique_ptr<char[]> fBytes;
    size_t fSize;
    void* fDecoding;
};

} // namespace kit
