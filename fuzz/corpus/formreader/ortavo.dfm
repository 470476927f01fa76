object frmMain: TfrmMain
  Left = 353
  Top = 172
  Width = 468
  Height = 330
  Caption = 'TVeltraGrid Test Application'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object VeltraGrid: TVeltraGrid
    Left = 0
    Top = 0
    Width = 460
    Height = 105
    Align = alTop
    ColCount = 7
    FixedCols = 0
    DefaultRowHeight = 16
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goEditing, goAlwaysShowEditor]
    TabOrder = 0
    OnGetFormatKind = VeltraGridGetFormatKind
    OnEditButtonClick = VeltraGridEditButtonClick
    OnGetDropDownList = VeltraGridGetDropDownList
    OnGetEditStyle = VeltraGridGetEditStyle
  end
  object Memo1: TMemo
    Left = 0
    Top = 105
    Width = 460
    Height = 198
    Align = alClient
    Lines.Strings = (
      'Useful Events:'
      '  OnGetEditStyle - occurs before cell becomes editable.'
      '                   Changing Value: TEditStyle - you can tune its look.'
      '                    esSimple - simple input field;'
      '                    esEllipsis - input field with button;'
      '                    esPickList - input field with ComboBox;'
      '  OnEditButtonClick - occurs when Cell Ellipsis Button was pressed;'
      '  OnGetDropDownList - values from ComboBox''s list sets into variable Value: TStrings;'
      '  OnGetFormatKind - gets cell type:'
      '                     fkNone - do nothing;'
      '                     fkInteger  ]'
      '                     fkFloat    \ checks input'
      '                     fkCurrency / '
      '                     fkDate     ]')
    ReadOnly = True
    TabOrder = 1
  end
end
