<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English texts the set-top box tests need, as the program's English translation has them. -->
<TS version="2.1" language="en_US">
<context>
    <name>CModuleSetTopBox</name>
    <message><source>包房名称:</source><translation>Name:</translation></message>
    <message><source>常用配置</source><translation>Common</translation></message>
    <message><source>收银配置</source><translation>Drinking</translation></message>
    <message><source>高级配置</source><translation>Advanced</translation></message>
    <message><source>云账号: </source><translation>Account: </translation></message>
    <message><source>无</source><translation>None</translation></message>
    <message><source>自动</source><translation>Auto</translation></message>
    <message><source>横屏</source><translation>Landscape</translation></message>
    <message><source>竖屏-顺时针右旋</source><translation>Portrait-Clockwise</translation></message>
    <message><source>竖屏-逆时针左旋</source><translation>Portrait-Counterclockwise</translation></message>
    <message><source>振幅</source><translation>By Amplitude Mode</translation></message>
    <message><source>声压级</source><translation>By SPL Mode</translation></message>
    <message><source>保持原状</source><translation>Remain unchanged</translation></message>
    <message><source>水平反向</source><translation>HorizontalReverse:</translation></message>
    <message><source>屏幕方向:</source><translation>Orientation:</translation></message>
    <message><source>音量平衡:</source><translation>BalanceVol:</translation></message>
    <message><source>触摸屏端口:</source><translation>Touch Port:</translation></message>
    <message><source>触摸屏模板:</source><translation>Touch Screen:</translation></message>
    <message><source>中控盒模板:</source><translation>Controller:</translation></message>
    <message><source>收银系统IP:</source><translation>Server IP:</translation></message>
</context>
<context>
    <name>CModuleManager</name>
    <message><source>无</source><translation>None</translation></message>
    <message><source>自动</source><translation>Auto</translation></message>
    <message><source>横屏</source><translation>LandScape</translation></message>
    <message><source>竖屏-顺时针右旋</source><translation>Portrait-Clockwise</translation></message>
    <message><source>振幅</source><translation>By Amplitude Mode</translation></message>
    <message><source>声压级</source><translation>By SPL Mode</translation></message>
</context>
</TS>
