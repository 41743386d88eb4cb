#pragma once

// LineMap: a document (TextDocument.h) that shows some lines of another text without copying them: the
// lines of a log that match a search, say, listed as they are found. Its text is those lines in the order
// they were added, each followed by "\n", so that copying from it gives them exactly as they stand in the
// other text. It only shows: it cannot be edited.
//
// The other text is read from a snapshot of it (TextSnapshot.h), so that it may go on growing on another
// thread: give the map a newer snapshot of the same text before adding lines from later in it. A map keeps
// where each of its lines starts in the other text and in its own, in about six bytes a line.
//
// Threads: as TextDocument. Its snapshots may be read on any thread.

#include <TextDocument.h>

#include <memory>

namespace kit {

class LineMap : public TextDocument {
public:
    explicit LineMap(std::shared_ptr<const TextSnapshot> source);
    ~LineMap() override;

    // A newer snapshot of the same text, which has only grown since the last.
    void SetSource(std::shared_ptr<const TextSnapshot> source);
    const std::shared_ptr<const TextSnapshot>& Source() const { return fSource; }

    // Adds the line that spans [start, end) of the other text (without its "\n"), which must lie in the
    // source and start after the line added last. False, with nothing added, when that is not so or its
    // memory cannot be had; the views hear of a line added.
    bool AddLine(int64 start, int64 end);
    // A line of the other text, as AddLine takes it.
    struct Span {
        int64 start;
        int64 end;
    };
    // Adds lines as AddLine does, in order, up to the first that AddLine would refuse; the views hear of
    // them once, all together, which is what makes millions of lines quick to add. How many were added.
    int64 AddLines(const Span* lines, int64 count);
    // Lines added so far (the text's lines but for the empty one after the last "\n").
    int64 CountMapped() const;
    // Where a line of the map starts in the other text.
    int64 SourceStart(int64 line) const;

    int64 Length() const override { return fLength; }
    int64 LineCount() const override;
    int64 LineStart(int64 line) const override;
    int64 LineEnd(int64 line) const override;
    int64 LineAt(int64 offset) const override;
    int64 LongestLine() const override { return fLongest; }
    char At(int64 offset) const override;
    std::string_view Line(int64 line, std::string& scratch) const override;
    void Copy(int64 offset, int64 length, char* out) const override;
    std::shared_ptr<const TextSnapshot> Snapshot() const override;

private:
    struct Index;
    struct Cache;

    void ReadAhead(int64 line) const;

    std::shared_ptr<const TextSnapshot> fSource;
    std::unique_ptr<Index> fIndex;
    mutable std::unique_ptr<Cache> fCache; // the lines read last, had when first read
    int64 fLength = 0;
    int64 fLongest = 0;
};

} // namespace kit
