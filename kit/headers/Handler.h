#pragma once

#include <SupportDefs.h>

#include <string>

class BLooper;
class BMessage;

// BHandler: something that can be handed a message. Loopers are handlers of their own messages; views are
// handlers attached to their window's looper.
class BHandler {
public:
    explicit BHandler(const char* name = nullptr);
    virtual ~BHandler();

    BHandler(const BHandler&) = delete;
    BHandler& operator=(const BHandler&) = delete;

    // Runs on the looper's thread with the looper locked. The base does nothing with the message.
    virtual void MessageReceived(BMessage* message);

    const char* Name() const { return fName.c_str(); }
    void SetName(const char* name) { fName = name ? name : ""; }
    BLooper* Looper() const { return fLooper; }

protected:
    friend class BLooper;
    void SetLooper(BLooper* looper) { fLooper = looper; }

private:
    std::string fName;
    BLooper* fLooper = nullptr;
};
