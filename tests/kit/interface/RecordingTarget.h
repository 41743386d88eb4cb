/*
 * Rectangles, colors and text are appended to public vectors in call order, while lines and
 * triangles are only counted, so a test passes the object to drawing code and then reads the
 * members. Nothing is cleared between paints.
 */
#pragma once

// A DrawTarget that remembers what was drawn, for checking what a view paints without a display.

#include <WindowBackend.h>

#include <string>
#include <vector>

class RecordingTarget : public kit::DrawTarget {
public:
    struct Text {
        std::string text;
        BPoint where;
    };

    void SetClip(BRect clip) override { clips.push_back(clip); }
    void FillRect(BRect rect, rgb_color color) override
    {
        // Both vectors grow together, so one index finds a fill and its color.
        fills.push_back(rect);
        fillColors.push_back(color);
    }
    void StrokeLine(BPoint, BPoint, rgb_color) override { lines++; }
    void FillTriangle(BPoint, BPoint, BPoint, rgb_color) override { triangles++; }
    void DrawString(const char* text, int32 length, BPoint where, rgb_color) override
    {
        strings.push_back(Text { std::string(text, size_t(length)), where });
    }

    std::vector<BRect> clips;
    std::vector<BRect> fills;
    std::vector<rgb_color> fillColors;
    std::vector<Text> strings;
    int lines = 0;
    int triangles = 0;
};
