<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>BasicTextInput</name>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
</context>
<context>
    <name>ComboList</name>
    <message>
        <source>选项列表</source>
        <translation>Choices</translation>
    </message>
</context>
<context>
    <name>RectRadioButton</name>
    <message>
        <source>√</source>
        <translation>✓</translation>
    </message>
</context>
</TS>
