// The two compression libraries the text storage could use, on the realistic corpus, in the storage's own
// shape: independent blocks, each compressed once and decompressed whole. Reports, per library, level and
// block size, the compressed size against the text, and compression and decompression speed on one thread.
//
// Usage: bench_compression [MiB of text]   (default 256)

#include "Corpus.h"
#include "Measure.h"

#include <lz4.h>
#include <lz4hc.h>
#include <zstd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bench::Now;

// Gives both libraries one set of signatures, so that main can run every row through the same
// loop. Sizes are size_t throughout, and a failed decompression shows as a size other than the
// block's.
struct Codec {
    const char* name;
    int level;
    size_t (*bound)(size_t);
    size_t (*compress)(const char*, size_t, char*, size_t, int);
    size_t (*decompress)(const char*, size_t, char*, size_t);
};

size_t ZstdBound(size_t size)
{
    return ZSTD_compressBound(size);
}

size_t ZstdCompress(const char* in, size_t size, char* out, size_t room, int level)
{
    // One context, made on the first call, serves the later blocks too and spares each an
    // allocation; each call still writes a self-contained frame. Being shared, it ties this
    // function to one thread at a time.
    static ZSTD_CCtx* context = ZSTD_createCCtx();
    return ZSTD_compressCCtx(context, out, room, in, size, level);
}

size_t ZstdDecompress(const char* in, size_t size, char* out, size_t room)
{
    static ZSTD_DCtx* context = ZSTD_createDCtx();
    return ZSTD_decompressDCtx(context, out, room, in, size);
}

size_t Lz4Bound(size_t size)
{
    // LZ4 takes sizes as int, which the largest block used here, 1 MiB, fits easily.
    return size_t(LZ4_compressBound(int(size)));
}

size_t Lz4Compress(const char* in, size_t size, char* out, size_t room, int level)
{
    // Level 1 takes the fast compressor, higher levels the slower high-compression one; both write
    // the same block format, so Lz4Decompress serves either.
    if (level <= 1)
        return size_t(LZ4_compress_default(in, out, int(size), int(room)));
    return size_t(LZ4_compress_HC(in, out, int(size), int(room), level));
}

size_t Lz4Decompress(const char* in, size_t size, char* out, size_t room)
{
    // A negative error result turns into a huge size_t, which main's comparison with the block
    // size rejects.
    return size_t(LZ4_decompress_safe(in, out, int(size), int(room)));
}

} // namespace

int main(int argc, char** argv)
{
    // A whole number of MiB, so each block size below divides it and no block is short: 256 MiB
    // makes 4096 blocks of 64 KiB.
    const size_t total = size_t(argc > 1 ? atoll(argv[1]) : 256) << 20;
    std::string text;
    // The last line may run past total before the loop stops; the spare room is there so that this
    // append need not move the whole text.
    text.reserve(total + 4096);
    std::string line;
    for (int64 n = 0; text.size() < total; n++) {
        bench::Corpus::Line(n, line);
        text += line;
        text += '\n';
    }
    text.resize(total);
    printf("corpus: %zu MiB, %d templates; one thread\n", total >> 20, bench::Corpus::TemplateCount());
    printf("%-8s %5s %7s  %8s  %12s  %12s\n", "library", "level", "block", "size", "compress", "decompress");

    const Codec codecs[] = {
        { "zstd", 1, ZstdBound, ZstdCompress, ZstdDecompress },
        { "zstd", 3, ZstdBound, ZstdCompress, ZstdDecompress },
        { "lz4", 1, Lz4Bound, Lz4Compress, Lz4Decompress },
        { "lz4hc", 9, Lz4Bound, Lz4Compress, Lz4Decompress },
    };
    for (size_t block : { size_t(64) << 10, size_t(256) << 10, size_t(1) << 20 }) {
        for (const Codec& codec : codecs) {
            std::vector<std::string> packed;
            std::vector<char> room(codec.bound(block));
            double start = Now();
            size_t packedBytes = 0;
            for (size_t offset = 0; offset < total; offset += block) {
                size_t size
                    = codec.compress(text.data() + offset, block, room.data(), room.size(), codec.level);
                // Copied out because room is reused for the next block; the copy counts in the
                // timed span for all codecs alike.
                packed.emplace_back(room.data(), size);
                packedBytes += size;
            }
            double compressTime = Now() - start;
            std::vector<char> out(block);
            start = Now();
            for (const std::string& one : packed) {
                if (codec.decompress(one.data(), one.size(), out.data(), block) != block) {
                    fprintf(stderr, "bench_compression: %s did not give its block back\n", codec.name);
                    return 1;
                }
            }
            double decompressTime = Now() - start;
            // Size is packed over text, so smaller is better. Both speeds count uncompressed
            // bytes: 268435456 bytes in 0.5 s print as 537 MB/s.
            printf("%-8s %5d %6zuK  %7.3f x  %7.0f MB/s  %7.0f MB/s\n", codec.name, codec.level, block >> 10,
                double(packedBytes) / double(total), double(total) / compressTime / 1e6,
                double(total) / decompressTime / 1e6);
        }
    }
    return 0;
}
