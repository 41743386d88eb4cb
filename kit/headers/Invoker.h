#pragma once

// BInvoker: something that sends a message when it is used (a button when it is pressed).
//
// Invoke posts a copy of the model message, with "when" added, to the target looper. The invoker owns its
// model message.
//
// Threads: as the object that is the invoker (a control belongs to its window's thread).

#include <SupportDefs.h>

#include <memory>

class BLooper;
class BMessage;

class BInvoker {
public:
    BInvoker();
    BInvoker(BMessage* message, BLooper* target);
    virtual ~BInvoker();

    BInvoker(const BInvoker&) = delete;
    BInvoker& operator=(const BInvoker&) = delete;

    // Takes ownership of the message; null sends nothing.
    virtual status_t SetMessage(BMessage* message);
    BMessage* Message() const { return fMessage.get(); }
    uint32 Command() const;

    virtual status_t SetTarget(BLooper* target);
    BLooper* Target() const { return fTarget; }

    // Sends `message` (or, when null, the model message) to the target. B_BAD_VALUE when there is no
    // message or no target.
    virtual status_t Invoke(BMessage* message = nullptr);

private:
    std::unique_ptr<BMessage> fMessage;
    BLooper* fTarget = nullptr;
};
