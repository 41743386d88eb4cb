/*
 * Holds a message as a model and posts a copy to the target looper on each Invoke, so one model
 * serves many times.
 */
#include <Invoker.h>

#include <Looper.h>
#include <Message.h>

BInvoker::BInvoker() = default;

BInvoker::BInvoker(BMessage* message, BLooper* target)
    : fMessage(message)
    , fTarget(target)
{
}

BInvoker::~BInvoker() = default;

status_t BInvoker::SetMessage(BMessage* message)
{
    // Takes ownership of the new message and deletes the old one.
    fMessage.reset(message);
    return B_OK;
}

uint32 BInvoker::Command() const
{
    return fMessage != nullptr ? fMessage->what : 0;
}

status_t BInvoker::SetTarget(BLooper* target)
{
    fTarget = target;
    return B_OK;
}

status_t BInvoker::Invoke(BMessage* message)
{
    BMessage* model = message != nullptr ? message : fMessage.get();
    if (model == nullptr || fTarget == nullptr)
        return B_BAD_VALUE;
    BMessage copy(*model);
    // A "when" already in the model is kept.
    if (!copy.HasField("when"))
        copy.AddInt64("when", system_time());
    return fTarget->PostMessage(&copy);
}
