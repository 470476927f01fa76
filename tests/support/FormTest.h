// A test that owns one form: made by the test's SetUp, destroyed after each
// test together with everything on it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/WinTest.h"
#include "vcl/Forms.h"

class FormTest : public testing::Test {
protected:
    // A form at these bounds, not shown yet.
    void MakeForm(int left, int top, int width, int height, const String& caption) {
        form = new TForm(nullptr);
        form->SetBounds(left, top, width, height);
        form->SetCaption(caption);
    }

    // The form going sends messages of its own; they are handled before the
    // next test. A test's error handler goes with the form it watched.
    void TearDown() override {
        delete form;
        form = nullptr;
        PumpUntilIdle();
        Application->OnException = nullptr;
    }

    // Shows the form in the foreground and gives `control` the focus, so
    // that keyboard input reaches it as a user's would.
    void ShowFocused(TWinControl* control) {
        form->Show();
        PumpUntilIdle();
        SetForegroundWindow(form->Handle());
        control->SetFocus();
        PumpUntilIdle();
    }

    TForm* form = nullptr;
};
