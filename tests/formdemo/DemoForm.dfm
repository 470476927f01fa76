object frmDemo: TfrmDemo
  Left = 200
  Top = 150
  Width = 420
  Height = 300
  Caption = 'Form demo'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  PixelsPerInch = 96
  TextHeight = 13
  object Memo1: TMemo
    Left = 0
    Top = 0
    Width = 412
    Height = 273
    Align = alClient
    Lines.Strings = (
      'A form read from its resource:'
      '  a read-only memo of several lines,'
      '  one of them ending in a blank '
      #8216'and'#8217' the last one plain.')
    ReadOnly = True
    TabOrder = 0
  end
end
