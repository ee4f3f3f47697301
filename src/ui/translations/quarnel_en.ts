<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Accessibility</name>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>空格键</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>无读数</source>
        <translation>no reading</translation>
    </message>
    <message>
        <source>%1：第 %2 项，共 %3 项</source>
        <translation>%1: %2 of %3</translation>
    </message>
</context>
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
    <message>
        <source>重新连接屏幕</source>
        <translation>Reconnect the display</translation>
    </message>
    <message>
        <source>重新在串口上查找屏幕</source>
        <translation>Looks for the display on the serial ports again</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>温度单位、开机自启和版本信息</source>
        <translation>Temperature unit, start at login and version</translation>
    </message>
    <message>
        <source>隐藏到托盘</source>
        <translation>Hide to the tray</translation>
    </message>
    <message>
        <source>程序继续在托盘中运行</source>
        <translation>The program goes on running in the tray</translation>
    </message>
    <message>
        <source>结束程序，屏幕不再显示数值</source>
        <translation>Ends the program; the display stops showing values</translation>
    </message>
    <message>
        <source>硬件监控</source>
        <translation>Hardware monitor</translation>
    </message>
    <message>
        <source>实时的传感器数值</source>
        <translation>Live sensor values</translation>
    </message>
    <message>
        <source>硬件信息</source>
        <translation>Hardware information</translation>
    </message>
    <message>
        <source>本机的硬件型号</source>
        <translation>This computer&apos;s hardware</translation>
    </message>
    <message>
        <source>屏幕设置</source>
        <translation>Display settings</translation>
    </message>
    <message>
        <source>屏幕显示哪些数值、切换速度、动画和方向</source>
        <translation>Which values the display shows, how fast it switches, animation and orientation</translation>
    </message>
    <message>
        <source>屏幕连接</source>
        <translation>Display connection</translation>
    </message>
    <message>
        <source>单击托盘图标打开窗口。</source>
        <translation>Click its tray icon to open the window.</translation>
    </message>
    <message>
        <source>双击托盘图标打开窗口。</source>
        <translation>Double-click its tray icon to open the window.</translation>
    </message>
    <message>
        <source>登录时会自动启动；可在窗口的设置（齿轮按钮）中关闭“开机自启”。</source>
        <translation>It starts when you log in; switch “Start at login” off under Settings (the gear button) in the window.</translation>
    </message>
    <message>
        <source>Quarnel</source>
        <translation>Quarnel</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimise</translation>
    </message>
    <message>
        <source>桌面没有托盘：窗口最小化到任务栏</source>
        <translation>This desktop has no tray: the window is minimised to the taskbar</translation>
    </message>
    <message>
        <source>正在重新连接…</source>
        <translation>Reconnecting…</translation>
    </message>
    <message>
        <source>%1 在托盘中运行</source>
        <translation>%1 is running in the tray</translation>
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
    <message>
        <source>硬件信息</source>
        <translation>Hardware information</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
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
    <message>
        <source>屏幕被其他程序占用：%1</source>
        <translation>display busy (another program holds %1)</translation>
    </message>
    <message>
        <source>硬件监控</source>
        <translation>Hardware monitor</translation>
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
    <message>
        <source>登录桌面时自动启动</source>
        <translation>Starts when you log in to the desktop</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>温度单位</source>
        <translation>Temperature unit</translation>
    </message>
</context>
<context>
    <name>CTftDlg</name>
    <message>
        <source>屏幕设置</source>
        <translation>Display settings</translation>
    </message>
    <message>
        <source>屏幕轮流显示开启的数值</source>
        <translation>The display shows the values switched on in turn</translation>
    </message>
    <message>
        <source>显示 %1</source>
        <translation>Show %1</translation>
    </message>
    <message>
        <source>CPU 数值</source>
        <translation>CPU values</translation>
    </message>
    <message>
        <source>GPU 数值</source>
        <translation>GPU values</translation>
    </message>
    <message>
        <source>全部开启或全部关闭</source>
        <translation>All values on or off</translation>
    </message>
    <message>
        <source>一次开启或关闭全部数值</source>
        <translation>Switches all values on or off at once</translation>
    </message>
    <message>
        <source>切换速度</source>
        <translation>Switching speed</translation>
    </message>
    <message>
        <source>每 5 秒切换</source>
        <translation>Switch every 5 seconds</translation>
    </message>
    <message>
        <source>每 3 秒切换</source>
        <translation>Switch every 3 seconds</translation>
    </message>
    <message>
        <source>每秒切换</source>
        <translation>Switch every second</translation>
    </message>
    <message>
        <source>显示动画</source>
        <translation>Show animation</translation>
    </message>
    <message>
        <source>数值之间显示一段动画</source>
        <translation>An animation plays between the values</translation>
    </message>
    <message>
        <source>旋转屏幕 90°</source>
        <translation>Turn the display by 90°</translation>
    </message>
    <message>
        <source>旋转 %1°</source>
        <translation>turned %1°</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>%1，%2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>现在：旋转 %1°</source>
        <translation>Now turned %1°</translation>
    </message>
    <message>
        <source>旋转屏幕 90°（现在：%1°）</source>
        <translation>Turn the display by 90° (now %1°)</translation>
    </message>
</context>
<context>
    <name>CVersionDlg</name>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>版本信息</source>
        <translation>About Quarnel</translation>
    </message>
    <message>
        <source>版本 %1。%2</source>
        <translation>Version %1. %2</translation>
    </message>
    <message>
        <source>版权 2026 Quarnel。保留所有权利。</source>
        <translation>Copyright 2026 Quarnel. All rights reserved.</translation>
    </message>
</context>
<context>
    <name>DisplayMetric</name>
    <message>
        <source>CPU 温度</source>
        <translation>CPU temperature</translation>
    </message>
    <message>
        <source>CPU 占用率</source>
        <translation>CPU load</translation>
    </message>
    <message>
        <source>CPU 频率</source>
        <translation>CPU clock</translation>
    </message>
    <message>
        <source>CPU 风扇转速</source>
        <translation>CPU fan</translation>
    </message>
    <message>
        <source>CPU 功耗</source>
        <translation>CPU power</translation>
    </message>
    <message>
        <source>GPU 温度</source>
        <translation>GPU temperature</translation>
    </message>
    <message>
        <source>GPU 占用率</source>
        <translation>GPU load</translation>
    </message>
    <message>
        <source>GPU 频率</source>
        <translation>GPU clock</translation>
    </message>
    <message>
        <source>GPU 风扇转速</source>
        <translation>GPU fan</translation>
    </message>
    <message>
        <source>GPU 功耗</source>
        <translation>GPU power</translation>
    </message>
</context>
</TS>
