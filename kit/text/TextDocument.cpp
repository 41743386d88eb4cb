/*
 * Reads text out through Copy, refuses edits, and tells observers of changes. The edit and reserve
 * calls here change nothing, answering false where they return a result. Every notification runs
 * through one loop, and fNotifying keeps RemoveObserver from shifting the list under it.
 */
#include <TextDocument.h>

#include <algorithm>

namespace kit {

std::string TextDocument::Substring(int64 offset, int64 length) const
{
    offset = std::clamp<int64>(offset, 0, Length());
    // Clamped after the offset, so the upper bound is not negative: in 10 bytes, offset 8 and
    // length 5 give 2.
    length = std::clamp<int64>(length, 0, Length() - offset);
    std::string text(size_t(length), '\0');
    Copy(offset, length, text.data());
    return text;
}

bool TextDocument::Insert(int64, const char*, int64)
{
    return false;
}

bool TextDocument::Erase(int64, int64)
{
    return false;
}

bool TextDocument::ReserveAppend(int64, int64)
{
    return false;
}

bool TextDocument::HasRoomToAppend(int64, int64) const
{
    return false;
}

void TextDocument::Clear()
{
}

void TextDocument::AddObserver(Observer* observer)
{
    if (std::find(fObservers.begin(), fObservers.end(), observer) == fObservers.end())
        fObservers.push_back(observer);
}

// An observer may stop observing while it hears of a change: its place is emptied then, and the list closed
// up once every observer has heard.
void TextDocument::RemoveObserver(Observer* observer)
{
    auto at = std::find(fObservers.begin(), fObservers.end(), observer);
    if (at == fObservers.end())
        return;
    if (fNotifying)
        *at = nullptr;
    else
        fObservers.erase(at);
}

template <typename Tell> void TextDocument::Notify(const Tell& tell)
{
    bool outer = !fNotifying;
    fNotifying = true;
    // By index, with the size read each round: an observer added meanwhile may move the vector's
    // storage, and hears of this change too.
    for (size_t i = 0; i < fObservers.size(); i++) {
        if (fObservers[i] != nullptr)
            tell(fObservers[i]);
    }
    // A nested call leaves the emptied places alone, since erasing them would make the outer loop
    // skip observers.
    if (outer) {
        fNotifying = false;
        std::erase(fObservers, nullptr);
    }
}

void TextDocument::NotifyInserted(int64 offset, int64 length, int64 line)
{
    Notify([&](Observer* observer) { observer->TextInserted(offset, length, line); });
}

void TextDocument::NotifyErased(int64 start, int64 end, int64 line)
{
    Notify([&](Observer* observer) { observer->TextErased(start, end, line); });
}

void TextDocument::NotifyCleared()
{
    Notify([](Observer* observer) { observer->TextCleared(); });
}

} // namespace kit
