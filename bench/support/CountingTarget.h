#pragma once

// A DrawTarget that only counts, so a frame's cost is the views' own work.

#include <WindowBackend.h>

class CountingTarget : public kit::DrawTarget {
public:
    void SetClip(BRect) override { operations++; }
    void FillRect(BRect, rgb_color) override { operations++; }
    void StrokeLine(BPoint, BPoint, rgb_color) override { operations++; }
    void FillTriangle(BPoint, BPoint, BPoint, rgb_color) override { operations++; }
    void DrawString(const char*, int32 length, BPoint, rgb_color) override
    {
        operations++;
        bytes += length;
    }

    int64 operations = 0;
    int64 bytes = 0;
};
