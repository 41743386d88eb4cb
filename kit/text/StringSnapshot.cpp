// Snapshots of text held in one string, and what every snapshot offers besides its storage's own reading.

#include <TextSnapshot.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace kit {

namespace {

class StringSnapshot : public TextSnapshot {
public:
    explicit StringSnapshot(std::string text)
        : fText(std::move(text))
    {
    }

    int64 Length() const override { return int64(fText.size()); }
    // Unlike the visits, this does not clamp: the range must lie within the text.
    void Copy(int64 offset, int64 length, char* out) const override
    {
        memcpy(out, fText.data() + offset, size_t(length));
    }
    bool VisitRuns(int64 start, int64 end, const RunVisitor& visit) const override
    {
        Clamp(&start, &end);
        // An empty range succeeds without a call to `visit`. The offset passed on is the clamped
        // one.
        return start == end
            || visit(std::string_view(fText).substr(size_t(start), size_t(end - start)), start);
    }
    bool VisitRunsBackward(int64 start, int64 end, const RunVisitor& visit) const override
    {
        // The range is one run, so there is no order to reverse.
        return VisitRuns(start, end, visit);
    }

private:
    // The end is held to the clamped start, so a reversed range becomes empty: in 5 bytes, (4, 2)
    // gives (4, 4) and (-2, 9) gives (0, 5).
    void Clamp(int64* start, int64* end) const
    {
        *start = std::clamp<int64>(*start, 0, Length());
        *end = std::clamp<int64>(*end, *start, Length());
    }

    std::string fText;
};

} // namespace

// A storage with nothing to decode reads each piece as it lies.
void TextSnapshot::CopyPieces(const Piece* pieces, size_t count) const
{
    for (size_t i = 0; i < count; i++)
        Copy(pieces[i].offset, pieces[i].length, pieces[i].out);
}

std::shared_ptr<const TextSnapshot> TextSnapshot::Of(std::string text)
{
    try {
        return std::make_shared<StringSnapshot>(std::move(text));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const std::shared_ptr<const TextSnapshot>& TextSnapshot::Empty()
{
    // Made on the first call and shared by later ones, which get a reference to this same pointer.
    static const std::shared_ptr<const TextSnapshot> empty = std::make_shared<StringSnapshot>(std::string());
    return empty;
}

std::string TextRange::ToString() const
{
    // A range with its end before its start gives an empty string, and `text` is then not touched.
    std::string bytes(size_t(std::max<int64>(Length(), 0)), '\0');
    if (!bytes.empty())
        text->Copy(start, int64(bytes.size()), bytes.data());
    return bytes;
}

TextRange TextRange::Of(std::string text)
{
    // Taken before the move below, after which the string's size can no longer be relied on.
    int64 length = int64(text.size());
    return TextRange { TextSnapshot::Of(std::move(text)), 0, length };
}

} // namespace kit
