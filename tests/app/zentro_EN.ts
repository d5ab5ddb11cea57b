<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CModule</name>
    <message>
        <source>模板</source>
        <translation>Template (EN)</translation>
    </message>
</context>
<context>
    <name>CModuleManager</name>
    <message>
        <source>TV垂直安全区:</source>
        <translation>TVSafeHeight:</translation>
    </message>
    <message>
        <source>TV水平安全区:</source>
        <translation>TVSafeWidth:</translation>
    </message>
    <message>
        <source>串烧音量:</source>
        <translation>Disco Volume:</translation>
    </message>
    <message>
        <source>保持原状</source>
        <translation>Remain unchanged</translation>
    </message>
    <message>
        <source>全部机顶盒已应用此项</source>
        <translation>All STB have applied this.</translation>
    </message>
    <message>
        <source>公播歌曲ID:</source>
        <translation>DefaultSongs:</translation>
    </message>
    <message>
        <source>公播音量:</source>
        <translation>AutoSongVol:</translation>
    </message>
    <message>
        <source>初始音量:</source>
        <translation>Init Volume:</translation>
    </message>
    <message>
        <source>命令发送失败！</source>
        <translation>Command failed to send !</translation>
    </message>
    <message>
        <source>命令发送成功</source>
        <translation>Successful command delivery !</translation>
    </message>
    <message>
        <source>垂直反向</source>
        <translation>VerticalReverse:</translation>
    </message>
    <message>
        <source>声压级</source>
        <translation>By SPL Mode</translation>
    </message>
    <message>
        <source>振幅</source>
        <translation>By Amplitude Mode</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>无法控制已离线机顶盒</source>
        <translation>Unable to control offline STB.</translation>
    </message>
    <message>
        <source>最大音量:</source>
        <translation>Max Volume:</translation>
    </message>
    <message>
        <source>机顶盒型号:</source>
        <translation>STB Model:</translation>
    </message>
    <message>
        <source>横屏</source>
        <translation>LandScape</translation>
    </message>
    <message>
        <source>气氛音量:</source>
        <translation>AtomsphereVol:</translation>
    </message>
    <message>
        <source>水平、垂直都反向</source>
        <translation>AllReverse:</translation>
    </message>
    <message>
        <source>水平反向</source>
        <translation>HorizontalReverse:</translation>
    </message>
    <message>
        <source>竖屏-逆时针左旋</source>
        <translation>Portrait-Counterclockwise</translation>
    </message>
    <message>
        <source>竖屏-顺时针右旋</source>
        <translation>Portrait-Clockwise</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>设置已复制到全部项目</source>
        <translation>Settings have been copied to all projects.</translation>
    </message>
    <message>
        <source>连接云服务器失败！</source>
        <translation>Failed to connect to cloud server!</translation>
    </message>
</context>
</TS>
