<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>error</name>
    <message>
        <source>no such file</source>
        <translation>no such file</translation>
    </message>
    <message>
        <source>is a directory</source>
        <translation>is a directory</translation>
    </message>
    <message>
        <source>cannot be opened for reading</source>
        <translation>cannot be opened for reading</translation>
    </message>
    <message>
        <source>empty file</source>
        <translation>empty file</translation>
    </message>
    <message>
        <source>not a picture</source>
        <translation>not a picture</translation>
    </message>
    <message>
        <source>corrupt or truncated picture</source>
        <translation>corrupt or truncated picture</translation>
    </message>
    <message>
        <source>picture too large</source>
        <translation>picture too large</translation>
    </message>
    <message>
        <source>no such page</source>
        <translation>no such page</translation>
    </message>
    <message>
        <source>the document cannot be read</source>
        <translation>the document cannot be read</translation>
    </message>
    <message>
        <source>page too complex</source>
        <translation>page too complex</translation>
    </message>
    <message>
        <source>cannot be written</source>
        <translation>cannot be written</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>not a picture of 1, 3 or 4 channels</source>
        <translation>not a picture of 1, 3 or 4 channels</translation>
    </message>
    <message>
        <source>option out of range</source>
        <translation>option out of range</translation>
    </message>
    <message>
        <source>no data to draw</source>
        <translation>no data to draw</translation>
    </message>
    <message>
        <source>encrypted PDF: it needs a password</source>
        <translation>encrypted PDF: it needs a password</translation>
    </message>
    <message>
        <source>wrong check digit</source>
        <translation>wrong check digit</translation>
    </message>
    <message>
        <source>wrong length</source>
        <translation>wrong length</translation>
    </message>
    <message>
        <source>character outside the variant&apos;s set</source>
        <translation>character outside the variant&apos;s set</translation>
    </message>
    <message>
        <source>value out of range</source>
        <translation>value out of range</translation>
    </message>
    <message>
        <source>not that variant</source>
        <translation>not that variant</translation>
    </message>
    <message>
        <source>encrypted PDF: the password is wrong</source>
        <translation>encrypted PDF: the password is wrong</translation>
    </message>
</context>
<context>
    <name>read</name>
    <message>
        <source>standard input</source>
        <translation>standard input</translation>
    </message>
    <message>
        <source>picture too large (more than %1 MB)</source>
        <translation>picture too large (more than %1 MB)</translation>
    </message>
    <message>
        <source>empty input</source>
        <translation>empty input</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>cannot read %1: %2</translation>
    </message>
    <message>
        <source>no page %1 (it has 1 page)</source>
        <translation>no page %1 (it has 1 page)</translation>
    </message>
    <message>
        <source>no page %1 (it has %2 pages)</source>
        <translation>no page %1 (it has %2 pages)</translation>
    </message>
</context>
<context>
    <name>reader</name>
    <message>
        <source>错误: 条码区域空白</source>
        <translation>错误: 条码区域空白</translation>
    </message>
    <message>
        <source>错误: 条码不能识别</source>
        <translation>错误: 条码不能识别</translation>
    </message>
    <message>
        <source>错误: 条码校验</source>
        <comment>element count</comment>
        <translation>错误: 条码校验</translation>
    </message>
    <message>
        <source>错误: 条码格式无效</source>
        <translation>错误: 条码格式无效</translation>
    </message>
    <message>
        <source>错误: 条码无效</source>
        <translation>错误: 条码无效</translation>
    </message>
    <message>
        <source>错误: 条码校验</source>
        <comment>check character</comment>
        <translation>错误: 条码校验</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>错误</translation>
    </message>
</context>
<context>
    <name>render</name>
    <message>
        <source>%1 字符无效</source>
        <translation>%1 字符无效</translation>
    </message>
</context>
<context>
    <name>window</name>
    <message>
        <source>文件不存在</source>
        <translation>文件不存在</translation>
    </message>
    <message>
        <source>这是一个文件夹，不是图片文件</source>
        <translation>这是一个文件夹，不是图片文件</translation>
    </message>
    <message>
        <source>文件无法读取（没有读取权限或读取出错）</source>
        <translation>文件无法读取（没有读取权限或读取出错）</translation>
    </message>
    <message>
        <source>文件不是图片，或者是不支持的图片格式</source>
        <translation>文件不是图片，或者是不支持的图片格式</translation>
    </message>
    <message>
        <source>图片太大（%1 像素），最多只能打开 %2 像素、每边不超过 %3 像素的图片</source>
        <translation>图片太大（%1 像素），最多只能打开 %2 像素、每边不超过 %3 像素的图片</translation>
    </message>
    <message>
        <source>图片文件已损坏或不完整</source>
        <translation>图片文件已损坏或不完整</translation>
    </message>
    <message>
        <source>请选择一个Bmp格式的图片</source>
        <translation>请选择一个Bmp格式的图片</translation>
    </message>
    <message>
        <source>关于程序</source>
        <translation>关于程序</translation>
    </message>
    <message>
        <source>剪贴板中的图片</source>
        <translation>剪贴板中的图片</translation>
    </message>
    <message>
        <source>拖放的图片</source>
        <translation>拖放的图片</translation>
    </message>
    <message>
        <source>条码太长: 数据有 %1 个字符, 在这些设置下最多 %2 个</source>
        <translation>条码太长: 数据有 %1 个字符, 在这些设置下最多 %2 个</translation>
    </message>
    <message>
        <source>条码太长: 条码下面的文字超过画布的最大宽度 %1 像素</source>
        <translation>条码太长: 条码下面的文字超过画布的最大宽度 %1 像素</translation>
    </message>
    <message>
        <source>无法打开图片“%1”：%2。</source>
        <translation>无法打开图片“%1”：%2。</translation>
    </message>
    <message>
        <source>复制到剪切板</source>
        <translation>复制到剪切板</translation>
    </message>
    <message>
        <source>输入条码数据:</source>
        <translation>输入条码数据:</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>印刷优化</source>
        <translation>印刷优化</translation>
    </message>
    <message>
        <source>Increases spacing</source>
        <translation>Increases spacing</translation>
    </message>
    <message>
        <source>添加标志</source>
        <translation>添加标志</translation>
    </message>
    <message>
        <source>Human readable</source>
        <translation>Human readable</translation>
    </message>
    <message>
        <source>添加校验字符</source>
        <translation>添加校验字符</translation>
    </message>
    <message>
        <source>Not commonly used</source>
        <translation>Not commonly used</translation>
    </message>
    <message>
        <source>读取到的条形码的值:</source>
        <translation>读取到的条形码的值:</translation>
    </message>
    <message>
        <source>打开条码图片</source>
        <translation>打开条码图片</translation>
    </message>
    <message>
        <source>退出(&amp;Q)</source>
        <translation>退出(&amp;Q)</translation>
    </message>
    <message>
        <source>识别条码时,请把鼠标移动到bmp图像的前面单击!</source>
        <translation>识别条码时,请把鼠标移动到bmp图像的前面单击!</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>打开条码图片...</source>
        <translation>打开条码图片...</translation>
    </message>
    <message>
        <source>粘贴图片</source>
        <translation>粘贴图片</translation>
    </message>
    <message>
        <source>读取整个图片</source>
        <translation>读取整个图片</translation>
    </message>
    <message>
        <source>新建</source>
        <translation>新建</translation>
    </message>
    <message>
        <source>复制结果</source>
        <translation>复制结果</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>实际大小 / 适合窗口</source>
        <translation>实际大小 / 适合窗口</translation>
    </message>
    <message>
        <source>上一页</source>
        <translation>上一页</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>下一页</translation>
    </message>
    <message>
        <source>Tarvelon 条码工具</source>
        <translation>Tarvelon 条码工具</translation>
    </message>
    <message>
        <source>绘制 Code 39 条码，或读取图片中的 Code 39 条码</source>
        <translation>绘制 Code 39 条码，或读取图片中的 Code 39 条码</translation>
    </message>
    <message>
        <source>条码数据</source>
        <translation>条码数据</translation>
    </message>
    <message>
        <source>输入要绘制的条码数据，每次修改都会立即重新绘制条码</source>
        <translation>输入要绘制的条码数据，每次修改都会立即重新绘制条码</translation>
    </message>
    <message>
        <source>输入条码数据</source>
        <translation>输入条码数据</translation>
    </message>
    <message>
        <source>条码数据输入框的说明</source>
        <translation>条码数据输入框的说明</translation>
    </message>
    <message>
        <source>读取提示</source>
        <translation>读取提示</translation>
    </message>
    <message>
        <source>识别条码时，请把鼠标移动到图像中条码的前面单击</source>
        <translation>识别条码时，请把鼠标移动到图像中条码的前面单击</translation>
    </message>
    <message>
        <source>绘制条码的选项</source>
        <translation>绘制条码的选项</translation>
    </message>
    <message>
        <source>加宽条码的空白，弥补印刷时油墨的扩散</source>
        <translation>加宽条码的空白，弥补印刷时油墨的扩散</translation>
    </message>
    <message>
        <source>在条码下面印出条码数据</source>
        <translation>在条码下面印出条码数据</translation>
    </message>
    <message>
        <source>在条码数据后面添加模 43 校验字符（不常用）</source>
        <translation>在条码数据后面添加模 43 校验字符（不常用）</translation>
    </message>
    <message>
        <source>读取到的条形码的值</source>
        <translation>读取到的条形码的值</translation>
    </message>
    <message>
        <source>最近一次读取条码的结果</source>
        <translation>最近一次读取条码的结果</translation>
    </message>
    <message>
        <source>读取结果</source>
        <translation>读取结果</translation>
    </message>
    <message>
        <source>读取到的条码数据，或者读取失败的原因</source>
        <translation>读取到的条码数据，或者读取失败的原因</translation>
    </message>
    <message>
        <source>条码画布</source>
        <translation>条码画布</translation>
    </message>
    <message>
        <source>显示绘制的条码或打开的图片。在条码左边单击读取这一行；Ctrl+R 读取整个图片；右键菜单列出所有命令</source>
        <translation>显示绘制的条码或打开的图片。在条码左边单击读取这一行；Ctrl+R 读取整个图片；右键菜单列出所有命令</translation>
    </message>
    <message>
        <source>把画布上的图像作为图片复制到剪贴板</source>
        <translation>把画布上的图像作为图片复制到剪贴板</translation>
    </message>
    <message>
        <source>打开一个图片文件来读取其中的条码（Ctrl+O）</source>
        <translation>打开一个图片文件来读取其中的条码（Ctrl+O）</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>关闭窗口并退出程序（Alt+Q）</source>
        <translation>关闭窗口并退出程序（Alt+Q）</translation>
    </message>
    <message>
        <source>显示程序的名称和网址</source>
        <translation>显示程序的名称和网址</translation>
    </message>
    <message>
        <source>页:</source>
        <translation>页:</translation>
    </message>
    <message>
        <source>页码说明</source>
        <translation>页码说明</translation>
    </message>
    <message>
        <source>文档的页码</source>
        <translation>文档的页码</translation>
    </message>
    <message>
        <source>页码</source>
        <translation>页码</translation>
    </message>
    <message>
        <source>显示文档的这一页（PgUp 上一页，PgDn 下一页）</source>
        <translation>显示文档的这一页（PgUp 上一页，PgDn 下一页）</translation>
    </message>
    <message>
        <source>页码输入</source>
        <translation>页码输入</translation>
    </message>
    <message>
        <source>输入要显示的页码</source>
        <translation>输入要显示的页码</translation>
    </message>
    <message>
        <source>总页数</source>
        <translation>总页数</translation>
    </message>
    <message>
        <source>文档一共有多少页</source>
        <translation>文档一共有多少页</translation>
    </message>
    <message>
        <source>页码栏</source>
        <translation>页码栏</translation>
    </message>
    <message>
        <source>选择文档中显示的页</source>
        <translation>选择文档中显示的页</translation>
    </message>
    <message>
        <source>无法显示文档的第 %1 页：%2。</source>
        <translation>无法显示文档的第 %1 页：%2。</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation>（%1）</translation>
    </message>
    <message>
        <source>“%1”</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>无法打开文档%1：文件已损坏、不完整或者加密（%2）。</source>
        <translation>无法打开文档%1：文件已损坏、不完整或者加密（%2）。</translation>
    </message>
    <message>
        <source>无法打开文档%1的第 1 页：%2。</source>
        <translation>无法打开文档%1的第 1 页：%2。</translation>
    </message>
    <message>
        <source>无法打开%1：%2。</source>
        <translation>无法打开%1：%2。</translation>
    </message>
    <message>
        <source>读取结果：</source>
        <translation>读取结果：</translation>
    </message>
    <message>
        <source>没有可以复制的结果: 还没有读取到条码数据。</source>
        <translation>没有可以复制的结果: 还没有读取到条码数据。</translation>
    </message>
    <message>
        <source>没有复制: 条码太长, 画布上没有完整的条码。</source>
        <translation>没有复制: 条码太长, 画布上没有完整的条码。</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>打印...</source>
        <translation>打印...</translation>
    </message>
    <message>
        <source>另存为...</source>
        <translation>另存为...</translation>
    </message>
    <message>
        <source>没有条码数据</source>
        <translation>没有条码数据</translation>
    </message>
    <message>
        <source>没有可以打印的条码: %1</source>
        <translation>没有可以打印的条码: %1</translation>
    </message>
    <message>
        <source>无法保存文件 %1: %2</source>
        <translation>无法保存文件 %1: %2</translation>
    </message>
    <message>
        <source>请使用 .png、.svg 或 .pdf 文件</source>
        <translation>请使用 .png、.svg 或 .pdf 文件</translation>
    </message>
    <message>
        <source>画布水平滚动条</source>
        <translation>画布水平滚动条</translation>
    </message>
    <message>
        <source>左右移动放大的或很大的图片</source>
        <translation>左右移动放大的或很大的图片</translation>
    </message>
    <message>
        <source>画布垂直滚动条</source>
        <translation>画布垂直滚动条</translation>
    </message>
    <message>
        <source>上下移动放大的或很大的图片</source>
        <translation>上下移动放大的或很大的图片</translation>
    </message>
    <message>
        <source>打印设置</source>
        <translation>打印设置</translation>
    </message>
    <message>
        <source>窄单元宽度:</source>
        <translation>窄单元宽度:</translation>
    </message>
    <message>
        <source>宽窄比:</source>
        <translation>宽窄比:</translation>
    </message>
    <message>
        <source>图片分辨率:</source>
        <translation>图片分辨率:</translation>
    </message>
    <message>
        <source>文件“%1”已经存在。要替换它吗？</source>
        <translation>文件“%1”已经存在。要替换它吗？</translation>
    </message>
    <message>
        <source>网址：</source>
        <translation>网址：</translation>
    </message>
    <message>
        <source>Code 39</source>
        <translation>Code 39</translation>
    </message>
    <message>
        <source>Code 32 意大利药品码</source>
        <translation>Code 32 意大利药品码</translation>
    </message>
    <message>
        <source>PZN 德国药品码</source>
        <translation>PZN 德国药品码</translation>
    </message>
    <message>
        <source>PZN7 旧德国药品码</source>
        <translation>PZN7 旧德国药品码</translation>
    </message>
    <message>
        <source>HIBC LIC 医疗器械供应商</source>
        <translation>HIBC LIC 医疗器械供应商</translation>
    </message>
    <message>
        <source>HIBC PAS 医疗机构</source>
        <translation>HIBC PAS 医疗机构</translation>
    </message>
    <message>
        <source>LOGMARS 美军标准</source>
        <translation>LOGMARS 美军标准</translation>
    </message>
    <message>
        <source>VIN 车辆识别号</source>
        <translation>VIN 车辆识别号</translation>
    </message>
    <message>
        <source>校验位错误</source>
        <translation>校验位错误</translation>
    </message>
    <message>
        <source>长度错误</source>
        <translation>长度错误</translation>
    </message>
    <message>
        <source>含有无效字符</source>
        <translation>含有无效字符</translation>
    </message>
    <message>
        <source>数值超出范围</source>
        <translation>数值超出范围</translation>
    </message>
    <message>
        <source>不是这种条码</source>
        <translation>不是这种条码</translation>
    </message>
    <message>
        <source>条码类型</source>
        <translation>条码类型</translation>
    </message>
    <message>
        <source>VIN 前加 I</source>
        <translation>VIN 前加 I</translation>
    </message>
    <message>
        <source>LOGMARS 的宽窄比必须是 3:1，不是 %1</source>
        <translation>LOGMARS 的宽窄比必须是 3:1，不是 %1</translation>
    </message>
    <message>
        <source>密码不正确。请重新输入文档%1的密码：</source>
        <translation>密码不正确。请重新输入文档%1的密码：</translation>
    </message>
    <message>
        <source>文档%1已加密。请输入密码：</source>
        <translation>文档%1已加密。请输入密码：</translation>
    </message>
    <message>
        <source>输入密码</source>
        <translation>输入密码</translation>
    </message>
</context>
</TS>
