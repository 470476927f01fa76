// Ortavo's main window for tests: the real TfrmMain read from its form
// resource, not shown yet, under the default locale's format settings (the
// grid's format kinds follow them); freed, its last messages handled and
// the settings put back at the end.
#pragma once

#include <gtest/gtest.h>

#include "griddemo/Main.h"
#include "tests/support/WinTest.h"

class OrtavoForm : public testing::Test {
protected:
    void SetUp() override {
        savedSettings = FormatSettings;
        FormatSettings = DefaultFormatSettings();
        form = new TfrmMain(nullptr);
        form->InitializeForm();
    }
    void TearDown() override {
        delete form;
        form = nullptr;
        PumpUntilIdle();
        FormatSettings = savedSettings;
    }

    TfrmMain* form = nullptr;
    TFormatSettings savedSettings;
};
