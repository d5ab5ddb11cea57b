<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CListModelComboList</name>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
</context>
<context>
    <name>CListModelDeviceConfig</name>
    <message>
        <source>中控盒模板</source>
        <translation>Controller</translation>
    </message>
    <message>
        <source>串口模板</source>
        <translation>SerialPort</translation>
    </message>
    <message>
        <source>智能灯光模板</source>
        <translation>Spotlight</translation>
    </message>
    <message>
        <source>机顶盒配置</source>
        <translation>SetTopBox</translation>
    </message>
    <message>
        <source>触摸屏模板</source>
        <translation>TouchScreen</translation>
    </message>
    <message>
        <source>音效器模板</source>
        <translation>Effector</translation>
    </message>
</context>
<context>
    <name>HomePage</name>
    <message>
        <source>朗梧管理系统</source>
        <translation>Zentrovia</translation>
    </message>
    <message>
        <source>未登录</source>
        <translation>Login</translation>
    </message>
</context>
<context>
    <name>InputDialog</name>
    <message>
        <source>云账号:</source>
        <translation>Account:</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>密　码:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>用户名:</source>
        <translation>User Name:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>请输入云账号/MAC地址</source>
        <translation>Please input account or MAC</translation>
    </message>
    <message>
        <source>请输入完整的登录信息</source>
        <translation>Please input the missing login information</translation>
    </message>
    <message>
        <source>请输入密码</source>
        <translation>Please input password</translation>
    </message>
    <message>
        <source>请输入用户名</source>
        <translation>Please input user name</translation>
    </message>
</context>
<context>
    <name>MainForm</name>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>当前配置参数已修改，是否保存?</source>
        <translation>Parameters modified. Save the changes?</translation>
    </message>
    <message>
        <source>模板名称:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>模板名称已经存在!</source>
        <translation>The name already exists！</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>请输入模板名称</source>
        <translation>Please input name</translation>
    </message>
    <message>
        <source>请输入模板名称!</source>
        <translation>Please input name!</translation>
    </message>
</context>
<context>
    <name>NavigationBar</name>
    <message>
        <source>是否保存当前修改?</source>
        <translation>Save the changes?</translation>
    </message>
</context>
<context>
    <name>QuestionBoxDialog</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
</context>
<context>
    <name>TextInputDialog</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Zentrovia</source>
        <translation>Zentrovia</translation>
    </message>
    <message>
        <source>保存模板失败!</source>
        <translation>Save the changes failed!</translation>
    </message>
    <message>
        <source>是否保存当前修改?</source>
        <translation>Save the changes?</translation>
    </message>
</context>
</TS>
