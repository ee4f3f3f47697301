<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Artwork</name>
    <message>
        <source>温度</source>
        <translation>Temp</translation>
    </message>
    <message>
        <source>频率</source>
        <translation>Clock</translation>
    </message>
    <message>
        <source>转速</source>
        <translation>Fan</translation>
    </message>
    <message>
        <source>功耗</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>硬件监控</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>硬件信息</source>
        <translation>Hardware</translation>
    </message>
    <message>
        <source>屏幕设置</source>
        <translation>Display</translation>
    </message>
    <message>
        <source>华氏</source>
        <translation>Fahr.</translation>
    </message>
    <message>
        <source>摄氏</source>
        <translation>Cels.</translation>
    </message>
    <message>
        <source>自启</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>版本</source>
        <comment>settings popup button</comment>
        <translation>About</translation>
    </message>
    <message>
        <source>动画</source>
        <translation>Motion</translation>
    </message>
    <message>
        <source>旋转</source>
        <translation>Rotate</translation>
    </message>
    <message>
        <source>CPU温度</source>
        <translation>CPU Temp</translation>
    </message>
    <message>
        <source>CPU频率</source>
        <translation>CPU Clock</translation>
    </message>
    <message>
        <source>CPU转速</source>
        <translation>CPU Fan</translation>
    </message>
    <message>
        <source>CPU功耗</source>
        <translation>CPU Power</translation>
    </message>
    <message>
        <source>GPU温度</source>
        <translation>GPU Temp</translation>
    </message>
    <message>
        <source>GPU频率</source>
        <translation>GPU Clock</translation>
    </message>
    <message>
        <source>GPU转速</source>
        <translation>GPU Fan</translation>
    </message>
    <message>
        <source>GPU功耗</source>
        <translation>GPU Power</translation>
    </message>
    <message>
        <source>负载</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Copyright © 2026 Quarnel. 保留所有权利。</source>
        <translation>Copyright © 2026 Quarnel. All rights reserved.</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>切换开关</source>
        <translation>All values</translation>
    </message>
    <message>
        <source>切换速度</source>
        <translation>Cycle speed</translation>
    </message>
</context>
<context>
    <name>CCQuarnelDlg</name>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>设置未保存：%1</source>
        <translation>settings not saved: %1</translation>
    </message>
</context>
<context>
    <name>CHDInfoDlg</name>
    <message>
        <source>CPU型号</source>
        <translation>Processor</translation>
    </message>
    <message>
        <source>主板型号</source>
        <translation>Mainboard</translation>
    </message>
    <message>
        <source>内存型号</source>
        <translation>Memory</translation>
    </message>
    <message>
        <source>硬盘型号</source>
        <translation>Disk</translation>
    </message>
    <message>
        <source>显卡型号</source>
        <translation>Graphics</translation>
    </message>
    <message>
        <source>声卡型号</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>网卡型号</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>系统版本</source>
        <translation>System</translation>
    </message>
</context>
<context>
    <name>CHDMonDlg</name>
    <message>
        <source>屏幕已连接：%1</source>
        <translation>display on %1</translation>
    </message>
    <message>
        <source>HID 屏幕</source>
        <translation>HID display</translation>
    </message>
    <message>
        <source>未连接屏幕</source>
        <translation>no display</translation>
    </message>
</context>
<context>
    <name>CSettingDlg</name>
    <message>
        <source>华氏温度 ℉</source>
        <translation>Fahrenheit ℉</translation>
    </message>
    <message>
        <source>摄氏温度 ℃</source>
        <translation>Celsius ℃</translation>
    </message>
    <message>
        <source>开机自启</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <source>版本信息</source>
        <translation>About Quarnel</translation>
    </message>
</context>
</TS>
