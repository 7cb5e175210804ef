<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CommandLine</name>
    <message numerus="yes">
        <source>With --wait or --wait-free: wait at most this long (%n second(s) without it).</source>
        <translation>
            <numerusform>With --wait or --wait-free: wait at most this long (%n second without it).</numerusform>
            <numerusform>With --wait or --wait-free: wait at most this long (%n seconds without it).</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>NewPortAnnouncer</name>
    <message numerus="yes">
        <source>%1 and %n more</source>
        <translation>
            <numerusform>%1 and %n more</numerusform>
            <numerusform>%1 and %n more</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>and %n more</numerusform>
            <numerusform>and %n more</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n new services</source>
        <translation>
            <numerusform>%n new service</numerusform>
            <numerusform>%n new services</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PanelView</name>
    <message numerus="yes">
        <source>%1 of %n ports shown</source>
        <translation>
            <numerusform>%1 of %n port shown</numerusform>
            <numerusform>%1 of %n ports shown</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PortWait</name>
    <message numerus="yes">
        <source>port %1 is still in use after %n second(s)</source>
        <translation>
            <numerusform>port %1 is still in use after %n second</numerusform>
            <numerusform>port %1 is still in use after %n seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>nothing listens on port %1 after %n second(s)</source>
        <translation>
            <numerusform>nothing listens on port %1 after %n second</numerusform>
            <numerusform>nothing listens on port %1 after %n seconds</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RowMenu</name>
    <message numerus="yes">
        <source>Down project %1 (%n container(s))</source>
        <translation>
            <numerusform>Down project %1 (%n container)</numerusform>
            <numerusform>Down project %1 (%n containers)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RowTexts</name>
    <message numerus="yes">
        <source>%n listening port(s)</source>
        <translation>
            <numerusform>%n listening port</numerusform>
            <numerusform>%n listening ports</numerusform>
        </translation>
    </message>
</context>
</TS>
