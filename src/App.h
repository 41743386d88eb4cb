#pragma once

#include <Application.h>

// The application object. Its constructor opens the log window, which starts the receiver; closing the
// window ends the application.
class TKelvane : public BApplication {
public:
    TKelvane();
    ~TKelvane() override;
};
