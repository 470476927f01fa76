object Form: TTestForm
  Caption = 'Fuzz '#39'form'#39
  Tag = 7
  object Widget1: TTestWidget
    Count = -5
    Big = $7FFFFFFFFFFFFFFF
    Ratio = 1.5E3
    Caption = 'Hello ' +
      'world'#13#10
    Number = '12'
    Active = True
    Color = clGreen
    Options = [woOne, woThree]
    Items = (
      'first'
      'It''s second  '
      '')
    Data = {
      0A1BFF}
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    Font.Pen.Width = 2
    OnChange = WidgetChange
    OnCount = WidgetCount
    Buddy = Widget2
    Link = Form
  end
  object Box1: TTestBox
    object Widget2: TTestWidget
      Buddy = widget1
      Link = nil
      Options = []
    end
    object TTestOrphan
    end
  end
end
