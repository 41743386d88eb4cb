/*
 * Gives handlers a name, empty for null, and ignores messages by default.
 */
#include <Handler.h>

BHandler::BHandler(const char* name)
    : fName(name ? name : "")
{
}

BHandler::~BHandler() = default;

void BHandler::MessageReceived(BMessage*)
{
}
