// Component classes for reading form resources in tests and in the fuzz
// target: a form with widgets that take every kind of property value, a
// sub-object two levels deep (Font.Pen), events, typed and untyped
// references; a container; a class whose factory makes an unowned component
// for the reader to adopt; a setter that raises an error of its own and a
// property that cannot be set. Plain public fields stand in for properties
// (Key has a setter, as most properties do): only the tables matter. The
// form logs every Loaded call, in order.
//
// Window-free; include it in one source file per program (the class tables
// register themselves by name).
#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "vcl/core/Classes.h"
#include "vcl/core/FormReader.h"
#include "vcl/core/SysUtils.h"

namespace readertest {

enum class TTestColor { Red, Green, Blue };
enum : uint32_t { woOne = 1, woTwo = 2, woThree = 4 };
enum : uint32_t { fsBold = 1, fsItalic = 2 };
using TCountEvent = TEvent<void(TObject* Sender, int& Count)>;

} // namespace readertest

template <>
struct TEnumNames<readertest::TTestColor> {
    static constexpr TIdentValue<readertest::TTestColor> Values[] = {{u"clRed", readertest::TTestColor::Red},
                                                                     {u"clGreen", readertest::TTestColor::Green},
                                                                     {u"clBlue", readertest::TTestColor::Blue}};
};

namespace readertest {

class TTestPen : public TPersistent {
    VCL_CLASS_INFO
public:
    int32_t Width = 0;
};

class TTestFont : public TPersistent {
    VCL_CLASS_INFO
public:
    String Name;
    int Height = 0;
    uint32_t Style = 0;
    TTestPen Pen;
};

class TTestBox : public TComponent {
    VCL_CLASS_INFO
public:
    using TComponent::TComponent;
    void Loaded() override;
};

class TTestWidget : public TComponent {
    VCL_CLASS_INFO
public:
    using TComponent::TComponent;
    int32_t Count = 0;
    int64_t Big = 0;
    uint16_t Key = 0;  // through a setter, as most properties are
    long double Ratio = 0;
    String Caption;
    bool Active = false;
    TTestColor Color = TTestColor::Red;
    uint32_t Options = 0;
    std::vector<String> Items;
    std::vector<uint8_t> Data;
    TTestFont Font;
    TNotifyEvent OnChange;
    TCountEvent OnCount;
    TTestWidget* Buddy = nullptr;
    TComponent* Link = nullptr;
    int LoadedCount = 0;
    void SetKey(uint16_t value) { Key = value; }
    void Loaded() override;

protected:
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        if (op != TOperation::opRemove) return;
        if (c == Buddy) Buddy = nullptr;
        if (c == Link) Link = nullptr;
    }
};

// Made by its factory without an owner; the reader must adopt it.
class TTestOrphan : public TComponent {
    VCL_CLASS_INFO
public:
    using TComponent::TComponent;
};

// The root is made by the caller, never by the reader: no factory.
class TTestForm : public TComponent {
    VCL_CLASS_INFO
public:
    static constexpr int CountAnswer = 42; // what WidgetCount sets

    TTestForm() : TComponent(nullptr) {}
    String Caption;
    TTestWidget* Widget1 = nullptr;
    TTestWidget* Widget2 = nullptr;
    TTestBox* Box1 = nullptr;
    std::vector<TObject*> Changed; // senders seen by WidgetChange
    std::vector<std::string> Log;  // Loaded calls, in order
    void WidgetChange(TObject* sender) { Changed.push_back(sender); }
    void WidgetCount(TObject*, int& count) { count = CountAnswer; }
    void Loaded() override {
        Log.push_back("Form");
        TComponent::Loaded();
    }
};

// Each Loaded notes the component, whether it was still loading, and (for a
// widget) its Buddy as resolved by then.
inline void NoteLoaded(TComponent& c, const std::string& extra) {
    if (auto* form = dynamic_cast<TTestForm*>(c.Owner()))
        form->Log.push_back(StringToUtf8(c.Name()) + (c.IsLoading() ? "" : " (not loading)") + extra);
}
inline void TTestBox::Loaded() {
    NoteLoaded(*this, "");
    TComponent::Loaded();
}
inline void TTestWidget::Loaded() {
    ++LoadedCount;
    NoteLoaded(*this, " buddy=" + (Buddy ? StringToUtf8(Buddy->Name()) : std::string("-")));
    TComponent::Loaded();
}

inline constexpr TIdentValue<uint32_t> kTestFontStyleNames[] = {{u"fsBold", fsBold}, {u"fsItalic", fsItalic}};
inline constexpr TIdentValue<uint32_t> kWidgetOptionNames[] = {{u"woOne", woOne}, {u"woTwo", woTwo}, {u"woThree", woThree}};

inline const TClassInfo TTestPen::StaticClass{u"TTestPen", &TPersistent::StaticClass, {{u"Width", Prop<&TTestPen::Width>}}};

inline const TClassInfo TTestFont::StaticClass{
    u"TTestFont",
    &TPersistent::StaticClass,
    {
        {u"Name", Prop<&TTestFont::Name>},
        {u"Height", Prop<&TTestFont::Height>},
        {u"Style", Prop<&TTestFont::Style, ReadSet<kTestFontStyleNames>>},
        {u"Pen", nullptr, [](TPersistent& o) -> TPersistent* { return &static_cast<TTestFont&>(o).Pen; }},
    }};

inline const TClassInfo TTestBox::StaticClass{u"TTestBox", &TComponent::StaticClass, {}, VclFactory<TTestBox>};

inline TTestWidget& AsWidget(TPersistent& o) { return static_cast<TTestWidget&>(o); }

inline const TClassInfo TTestWidget::StaticClass{
    u"TTestWidget",
    &TComponent::StaticClass,
    {
        {u"Count", Prop<&TTestWidget::Count>},
        {u"Big", Prop<&TTestWidget::Big>},
        {u"Key", Prop<&TTestWidget::SetKey>},
        // A float, or a whole number taken as one.
        {u"Ratio", [](TPersistent& o, const TValue& v, TReader& r) {
             AsWidget(o).Ratio = v.kind == TValue::Kind::Float ? v.Float : static_cast<long double>(r.Integer(v));
         }},
        {u"Caption", Prop<&TTestWidget::Caption>},
        // A setter with a check of its own, raising something other than a read error.
        {u"Number", [](TPersistent& o, const TValue& v, TReader& r) { AsWidget(o).Count = StrToInt(r.Str(v)); }},
        {u"Active", Prop<&TTestWidget::Active>},
        {u"Color", Prop<&TTestWidget::Color>},
        {u"Options", Prop<&TTestWidget::Options, ReadSet<kWidgetOptionNames>>},
        {u"Items", Prop<&TTestWidget::Items>},
        {u"Data", Prop<&TTestWidget::Data>},
        {u"Font", nullptr, [](TPersistent& o) -> TPersistent* { return &AsWidget(o).Font; }},
        {u"NoFont", nullptr, [](TPersistent&) -> TPersistent* { return nullptr; }},
        {u"ReadOnly"},
        {u"OnChange", Prop<&TTestWidget::OnChange>},
        {u"OnCount", Prop<&TTestWidget::OnCount>},
        {u"Buddy", Prop<&TTestWidget::Buddy>},
        {u"Link", Prop<&TTestWidget::Link>},
    },
    VclFactory<TTestWidget>};

inline const TClassInfo TTestOrphan::StaticClass{u"TTestOrphan", &TComponent::StaticClass, {},
                                                 [](TComponent*) -> TComponent* { return new TTestOrphan(nullptr); }};

inline const TClassInfo TTestForm::StaticClass{
    u"TTestForm",
    &TComponent::StaticClass,
    {{u"Caption", Prop<&TTestForm::Caption>}},
    nullptr,
    {{u"Widget1", SetField<&TTestForm::Widget1>},
     {u"Widget2", SetField<&TTestForm::Widget2>},
     {u"Box1", SetField<&TTestForm::Box1>}},
    {{u"WidgetChange", BindMethod<TNotifyEvent, &TTestForm::WidgetChange>},
     {u"WidgetCount", BindMethod<TCountEvent, &TTestForm::WidgetCount>}}};

} // namespace readertest
