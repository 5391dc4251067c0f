#pragma once
#include "app/TForm1.h"

#include <memory>

// Sets the application title and icon, then creates the main window, which creates its
// dialogs after itself.
std::unique_ptr<TForm1> CreateForms(const FormContext& context);
