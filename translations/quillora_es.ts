<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>BookDetailPage</name>
    <message numerus="yes">
        <source>Descargados %1 de %n capítulos</source>
        <translation>
            <numerusform>Descargado %1 de %n capítulo</numerusform>
            <numerusform>Descargados %1 de %n capítulos</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BookLookups</name>
    <message numerus="yes">
        <source>%n capítulos</source>
        <translation>
            <numerusform>%n capítulo</numerusform>
            <numerusform>%n capítulos</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DownloadsPage</name>
    <message numerus="yes">
        <source>Se encontraron %n audiolibros</source>
        <translation>
            <numerusform>Se encontró %n audiolibro</numerusform>
            <numerusform>Se encontraron %n audiolibros</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n del dispositivo</source>
        <translation>
            <numerusform>%n del dispositivo</numerusform>
            <numerusform>%n del dispositivo</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n descargados</source>
        <translation>
            <numerusform>%n descargado</numerusform>
            <numerusform>%n descargados</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ExplorePage</name>
    <message numerus="yes">
        <source>%n libros</source>
        <translation>
            <numerusform>%n libro</numerusform>
            <numerusform>%n libros</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Format</name>
    <message numerus="yes">
        <source>Quedan %n min</source>
        <translation>
            <numerusform>Queda %n min</numerusform>
            <numerusform>Quedan %n min</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Quedan %n h</source>
        <translation>
            <numerusform>Queda %n h</numerusform>
            <numerusform>Quedan %n h</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Quedan %n h %1 min</source>
        <translation>
            <numerusform>Queda %n h %1 min</numerusform>
            <numerusform>Quedan %n h %1 min</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FullPlayerControls</name>
    <message numerus="yes">
        <source>Retroceder %n segundos</source>
        <translation>
            <numerusform>Retroceder %n segundo</numerusform>
            <numerusform>Retroceder %n segundos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Avanzar %n segundos</source>
        <translation>
            <numerusform>Avanzar %n segundo</numerusform>
            <numerusform>Avanzar %n segundos</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LocalLibraryService</name>
    <message numerus="yes">
        <source>%n archivos</source>
        <translation>
            <numerusform>%n archivo</numerusform>
            <numerusform>%n archivos</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>OfflineBookRow</name>
    <message numerus="yes">
        <source>Descargando: %1 de %n capítulos</source>
        <translation>
            <numerusform>Descargando: %1 de %n capítulo</numerusform>
            <numerusform>Descargando: %1 de %n capítulos</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ReaderNames</name>
    <message numerus="yes">
        <source>Lectores: %1 y %n más</source>
        <translation>
            <numerusform>Lectores: %1 y %n más</numerusform>
            <numerusform>Lectores: %1 y %n más</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SkipAmountRow</name>
    <message numerus="yes">
        <source>%1: %n segundos</source>
        <translation>
            <numerusform>%1: %n segundo</numerusform>
            <numerusform>%1: %n segundos</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SleepTimerMenu</name>
    <message numerus="yes">
        <source>Temporizador de %n minutos</source>
        <translation>
            <numerusform>Temporizador de %n minuto</numerusform>
            <numerusform>Temporizador de %n minutos</numerusform>
        </translation>
    </message>
</context>
</TS>
