#pragma once

// TextDocument: a text apart from the views that show it: its bytes, its lines and its growth, and word to
// those views of every change.
//
// A BTextView makes a document of its own, which is all most views need. Several views may show one
// document (BTextView::SetDocument), each with its own scrolling, selection and drawing; a change made
// through any of them, or to the document itself, reaches them all. A document need not hold text of its
// own: a line map (LineMap.h) shows some lines of another text without copying them.
//
// Offsets are byte offsets. Lines are separated by "\n"; the text after the last one is a line too, empty
// or not, where an insertion point at the end stands.
//
// Threads: one thread at a time, the window's thread of the views that show it (or any thread holding that
// window's lock). What other threads may read is a Snapshot.

#include <SupportDefs.h>
#include <TextSnapshot.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

class TextDocument {
public:
    // What the views hear, once a change is made. `line` is the line that held the change's start before it.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void TextInserted(int64 offset, int64 length, int64 line) = 0;
        virtual void TextErased(int64 start, int64 end, int64 line) = 0;
        virtual void TextCleared() = 0;
    };

    virtual ~TextDocument() = default;

    // The kit's text storage: blocks packed as the text grows, about four bytes of index a line, appends
    // that cost only the bytes appended (TextView.h tells more). Null when its memory cannot be had.
    static std::shared_ptr<TextDocument> Create();
    // That storage packs its blocks again, harder, once they have gone unread for a while, which takes some
    // 70 MB while it works. A program close to a memory limit turns it off, and on again once there is room.
    // Any thread.
    static void AllowRepacking(bool allowed);

    virtual int64 Length() const = 0;
    virtual int64 LineCount() const = 0;
    virtual int64 LineStart(int64 line) const = 0;
    // The offset of the line's "\n", or the length for the last line.
    virtual int64 LineEnd(int64 line) const = 0;
    int64 LineLength(int64 line) const { return LineEnd(line) - LineStart(line); }
    // The line holding `offset`, which is clamped to the text.
    virtual int64 LineAt(int64 offset) const = 0;
    virtual int64 LongestLine() const = 0;
    // The byte at an offset within the text.
    virtual char At(int64 offset) const = 0;
    // A line without its "\n": into the document's storage, or `scratch`; valid until the next read.
    virtual std::string_view Line(int64 line, std::string& scratch) const = 0;
    // The range must lie within the text.
    virtual void Copy(int64 offset, int64 length, char* out) const = 0;
    std::string Substring(int64 offset, int64 length) const;
    // The text as it is now, for any thread; null when the memory for it cannot be had.
    virtual std::shared_ptr<const TextSnapshot> Snapshot() const = 0;

    // Changes. False when refused, with the text as it was: its memory cannot be had, or the document only
    // shows another text. The observers hear of every change that is made.
    virtual bool Insert(int64 offset, const char* text, int64 length);
    virtual bool Erase(int64 start, int64 end);
    virtual void Clear();
    // Makes sure that text appended at the end, `length` bytes holding `newlines` line breaks, will be
    // taken: once this says true, such an Insert at the end cannot fail for lack of memory until the next
    // change or reservation. False when the document cannot promise it (its memory cannot be had, or it
    // takes no text); a reservation that fails may take back the promise of one before it. HasRoomToAppend
    // asks the same without asking for memory, and takes nothing back. A view gathers appends behind them
    // (TextView.h).
    virtual bool ReserveAppend(int64 length, int64 newlines);
    virtual bool HasRoomToAppend(int64 length, int64 newlines) const;

    void AddObserver(Observer* observer);
    void RemoveObserver(Observer* observer);
    int32 CountObservers() const { return int32(fObservers.size()); }

protected:
    void NotifyInserted(int64 offset, int64 length, int64 line);
    void NotifyErased(int64 start, int64 end, int64 line);
    void NotifyCleared();

private:
    template <typename Tell> void Notify(const Tell& tell);

    std::vector<Observer*> fObservers;
    bool fNotifying = false;
};

} // namespace kit
