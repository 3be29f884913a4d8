<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AppRoot</name>
    <message>
        <source>La biblioteca estaba dañada; se guardó una copia y se empezó una nueva.</source>
        <translation>The library was damaged; a copy was kept and a new one started.</translation>
    </message>
</context>
<context>
    <name>AppToolBar</name>
    <message>
        <source>Volver</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>ArchiveApi</name>
    <message>
        <source>Sin título</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>Error en Internet Archive: %1</source>
        <translation>Internet Archive error: %1</translation>
    </message>
</context>
<context>
    <name>AudioService</name>
    <message>
        <source>Se interrumpió la reproducción. Comprueba tu conexión.</source>
        <translation>Playback was interrupted. Check your connection.</translation>
    </message>
    <message>
        <source>Este capítulo no tiene una dirección de audio válida.</source>
        <translation>This chapter has no valid audio address.</translation>
    </message>
</context>
<context>
    <name>BookCategory</name>
    <message>
        <source>Todos</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Ficción</source>
        <translation>Fiction</translation>
    </message>
    <message>
        <source>Clásicos</source>
        <translation>Classics</translation>
    </message>
    <message>
        <source>Aventura</source>
        <translation>Adventure</translation>
    </message>
    <message>
        <source>Historia</source>
        <translation>History</translation>
    </message>
    <message>
        <source>Ciencia</source>
        <translation>Science</translation>
    </message>
    <message>
        <source>Filosofía</source>
        <translation>Philosophy</translation>
    </message>
    <message>
        <source>Poesía</source>
        <translation>Poetry</translation>
    </message>
    <message>
        <source>Biografía</source>
        <translation>Biography</translation>
    </message>
    <message>
        <source>Religión</source>
        <translation>Religion</translation>
    </message>
    <message>
        <source>Infantil</source>
        <translation>Children</translation>
    </message>
</context>
<context>
    <name>BookContextMenu</name>
    <message>
        <source>Reproducir</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Abrir</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Quitar de favoritos</source>
        <translation>Remove from favorites</translation>
    </message>
    <message>
        <source>Añadir a favoritos</source>
        <translation>Add to favorites</translation>
    </message>
    <message>
        <source>Descargar</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Eliminar descarga</source>
        <translation>Delete download</translation>
    </message>
    <message>
        <source>Marcar como terminado</source>
        <translation>Mark as finished</translation>
    </message>
    <message>
        <source>Copiar enlace</source>
        <translation>Copy link</translation>
    </message>
</context>
<context>
    <name>BookDetailPage</name>
    <message>
        <source>No hay capítulos disponibles</source>
        <translation>No chapters available</translation>
    </message>
    <message>
        <source>Descargando...</source>
        <translation>Downloading...</translation>
    </message>
    <message>
        <source>Quitar de favoritos</source>
        <translation>Remove from favorites</translation>
    </message>
    <message>
        <source>Añadir a favoritos</source>
        <translation>Add to favorites</translation>
    </message>
    <message>
        <source>Portada de %1</source>
        <translation>Cover of %1</translation>
    </message>
    <message>
        <source>Reproducir</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Reproducir %1</source>
        <translation>Play %1</translation>
    </message>
    <message>
        <source>Descargando</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <source>Descargado; descargar lo que falte</source>
        <translation>Downloaded; download what is missing</translation>
    </message>
    <message>
        <source>Descargar</source>
        <translation>Download</translation>
    </message>
    <message numerus="yes">
        <source>Descargados %1 de %n capítulos</source>
        <translation>
            <numerusform>Downloaded %1 of %n chapter</numerusform>
            <numerusform>Downloaded %1 of %n chapters</numerusform>
        </translation>
    </message>
    <message>
        <source>Descripción</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Capítulos</source>
        <translation>Chapters</translation>
    </message>
    <message>
        <source>Cargando capítulos</source>
        <translation>Loading chapters</translation>
    </message>
</context>
<context>
    <name>BookLookups</name>
    <message numerus="yes">
        <source>%n capítulos</source>
        <translation>
            <numerusform>%n chapter</numerusform>
            <numerusform>%n chapters</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BookmarkList</name>
    <message>
        <source>Eliminar marcador</source>
        <translation>Delete bookmark</translation>
    </message>
    <message>
        <source>¿Eliminar el marcador de %1?</source>
        <translation>Delete the bookmark at %1?</translation>
    </message>
    <message>
        <source>Eliminar</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>BookmarkNoteDialog</name>
    <message>
        <source>Añadir marcador</source>
        <translation>Add bookmark</translation>
    </message>
    <message>
        <source>Editar nota</source>
        <translation>Edit note</translation>
    </message>
    <message>
        <source>Guardar</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Nota (opcional)</source>
        <translation>Note (optional)</translation>
    </message>
    <message>
        <source>Nota del marcador</source>
        <translation>Bookmark note</translation>
    </message>
</context>
<context>
    <name>BookmarkRow</name>
    <message>
        <source>Marcador: %1, %2</source>
        <translation>Bookmark: %1, %2</translation>
    </message>
    <message>
        <source>Editar nota</source>
        <translation>Edit note</translation>
    </message>
    <message>
        <source>Eliminar marcador</source>
        <translation>Delete bookmark</translation>
    </message>
</context>
<context>
    <name>Bookmarks</name>
    <message>
        <source>No hay ningún capítulo que marcar.</source>
        <translation>There is no chapter to bookmark.</translation>
    </message>
    <message>
        <source>El marcador ya no existe.</source>
        <translation>The bookmark no longer exists.</translation>
    </message>
    <message>
        <source>El libro del marcador no tiene capítulos.</source>
        <translation>The bookmark&apos;s book has no chapters.</translation>
    </message>
    <message>
        <source>No se pudieron exportar los marcadores.</source>
        <translation>The bookmarks could not be exported.</translation>
    </message>
    <message>
        <source>Marcadores</source>
        <translation>Bookmarks</translation>
    </message>
</context>
<context>
    <name>BookmarksPage</name>
    <message>
        <source>Marcadores</source>
        <translation>Bookmarks</translation>
    </message>
    <message>
        <source>No hay marcadores</source>
        <translation>No bookmarks</translation>
    </message>
    <message>
        <source>Añade marcadores desde el reproductor para volver a esos momentos</source>
        <translation>Add bookmarks from the player to come back to those moments</translation>
    </message>
</context>
<context>
    <name>CatalogAnswer</name>
    <message>
        <source>No se pudo conectar con %1. Comprueba tu conexión.</source>
        <translation>Could not connect to %1. Check your connection.</translation>
    </message>
</context>
<context>
    <name>ChapterList</name>
    <message>
        <source>Capítulo %1: %2, escuchado</source>
        <translation>Chapter %1: %2, listened</translation>
    </message>
    <message>
        <source>Capítulo %1: %2</source>
        <translation>Chapter %1: %2</translation>
    </message>
    <message>
        <source>Reproduciéndose. </source>
        <translation>Playing. </translation>
    </message>
    <message>
        <source>. Descargado</source>
        <translation>. Downloaded</translation>
    </message>
    <message>
        <source>Capítulos</source>
        <translation>Chapters</translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>Cancelar</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Aceptar</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>Database</name>
    <message>
        <source>No se puede escribir en los datos de la biblioteca.</source>
        <translation>The library&apos;s data cannot be written.</translation>
    </message>
    <message>
        <source>El disco no permitió leer o guardar los datos de la biblioteca.</source>
        <translation>The disk did not allow reading or saving the library&apos;s data.</translation>
    </message>
    <message>
        <source>No queda espacio en el disco.</source>
        <translation>The disk is full.</translation>
    </message>
</context>
<context>
    <name>DeleteDownloadDialog</name>
    <message>
        <source>Eliminar descarga</source>
        <translation>Delete download</translation>
    </message>
    <message>
        <source>¿Eliminar &quot;%1&quot; del dispositivo? Lo estás escuchando: seguirá sonando por internet.</source>
        <translation>Delete &quot;%1&quot; from this device? You are listening to it: it will keep playing over the internet.</translation>
    </message>
    <message>
        <source>¿Eliminar &quot;%1&quot; del dispositivo?</source>
        <translation>Delete &quot;%1&quot; from this device?</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Eliminar</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>DownloadNotifier</name>
    <message>
        <source>Se necesitan permisos para acceder a los archivos de audio</source>
        <translation>Permission is needed to access the audio files</translation>
    </message>
    <message>
        <source>Esta descarga no se puede reanudar: no se guardaron sus capítulos.</source>
        <translation>This download cannot be resumed: its chapters were not saved.</translation>
    </message>
</context>
<context>
    <name>DownloadService</name>
    <message>
        <source>La descarga de %1 se interrumpió. %2</source>
        <translation>The download of %1 was interrupted. %2</translation>
    </message>
    <message>
        <source>Este libro no se puede descargar: su identificador no es válido.</source>
        <translation>This book cannot be downloaded: its identifier is not valid.</translation>
    </message>
    <message>
        <source>No queda espacio en el disco para la descarga de %1.</source>
        <translation>There is no disk space left for the download of %1.</translation>
    </message>
    <message>
        <source>La descarga de %1 se detuvo: el archivo es mucho mayor de lo esperado.</source>
        <translation>The download of %1 stopped: the file is much larger than expected.</translation>
    </message>
    <message>
        <source>El archivo de audio ya no está en el servidor.</source>
        <translation>The audio file is no longer on the server.</translation>
    </message>
    <message>
        <source>El servidor respondió con un error (%1).</source>
        <translation>The server answered with an error (%1).</translation>
    </message>
    <message>
        <source>No se pudo borrar la descarga del disco.</source>
        <translation>The download could not be deleted from the disk.</translation>
    </message>
</context>
<context>
    <name>DownloadsPage</name>
    <message>
        <source>Descargas</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>Marcadores</source>
        <translation>Bookmarks</translation>
    </message>
    <message>
        <source>Buscar en el dispositivo</source>
        <translation>Search this device</translation>
    </message>
    <message numerus="yes">
        <source>Se encontraron %n audiolibros</source>
        <translation>
            <numerusform>Found %n audiobook</numerusform>
            <numerusform>Found %n audiobooks</numerusform>
        </translation>
    </message>
    <message>
        <source>No se encontraron audiolibros en el dispositivo</source>
        <translation>No audiobooks found on this device</translation>
    </message>
    <message>
        <source>Espacio usado: %1</source>
        <translation>Space used: %1</translation>
    </message>
    <message>
        <source>Buscando...</source>
        <translation>Searching...</translation>
    </message>
    <message numerus="yes">
        <source>%n del dispositivo</source>
        <translation>
            <numerusform>%n on this device</numerusform>
            <numerusform>%n on this device</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n descargados</source>
        <translation>
            <numerusform>%n downloaded</numerusform>
            <numerusform>%n downloaded</numerusform>
        </translation>
    </message>
    <message>
        <source>No hay descargas</source>
        <translation>No downloads</translation>
    </message>
    <message>
        <source>Pulsa el botón para buscar audiolibros en Descargas, Música y otras carpetas</source>
        <translation>Press the button to look for audiobooks in Downloads, Music and other folders</translation>
    </message>
    <message>
        <source>Libros en el dispositivo</source>
        <translation>Books on this device</translation>
    </message>
</context>
<context>
    <name>ExplorePage</name>
    <message>
        <source>Explorar</source>
        <translation>Explore</translation>
    </message>
    <message>
        <source>Buscar audiolibros...</source>
        <translation>Search audiobooks...</translation>
    </message>
    <message>
        <source>Buscar audiolibros</source>
        <translation>Search audiobooks</translation>
    </message>
    <message>
        <source>Borrar la búsqueda</source>
        <translation>Clear the search</translation>
    </message>
    <message>
        <source>Solo español</source>
        <translation>Spanish only</translation>
    </message>
    <message numerus="yes">
        <source>%n libros</source>
        <translation>
            <numerusform>%n book</numerusform>
            <numerusform>%n books</numerusform>
        </translation>
    </message>
    <message>
        <source>Categorías</source>
        <translation>Categories</translation>
    </message>
    <message>
        <source>Cargando audiolibros</source>
        <translation>Loading audiobooks</translation>
    </message>
    <message>
        <source>No se encontraron audiolibros</source>
        <translation>No audiobooks found</translation>
    </message>
    <message>
        <source>Resultados</source>
        <translation>Results</translation>
    </message>
    <message>
        <source>Cargando más audiolibros</source>
        <translation>Loading more audiobooks</translation>
    </message>
</context>
<context>
    <name>Failure</name>
    <message>
        <source>No se pudo conectar con el servidor. Comprueba tu conexión.</source>
        <translation>Could not connect to the server. Check your connection.</translation>
    </message>
    <message>
        <source>El servidor tardó demasiado en responder.</source>
        <translation>The server took too long to answer.</translation>
    </message>
    <message>
        <source>La conexión segura con el servidor no es de confianza.</source>
        <translation>The secure connection to the server is not trusted.</translation>
    </message>
    <message>
        <source>El servidor respondió con un error.</source>
        <translation>The server answered with an error.</translation>
    </message>
    <message>
        <source>Los datos no se pudieron leer: no tienen el formato esperado.</source>
        <translation>The data could not be read: it is not in the expected format.</translation>
    </message>
    <message>
        <source>No se pudo guardar en el disco.</source>
        <translation>Could not save to the disk.</translation>
    </message>
    <message>
        <source>No se encontró lo que se buscaba.</source>
        <translation>What was looked for was not found.</translation>
    </message>
    <message>
        <source>No se pudieron leer o guardar los datos de la biblioteca.</source>
        <translation>The library&apos;s data could not be read or saved.</translation>
    </message>
    <message>
        <source>No se pudo reproducir el audio.</source>
        <translation>The audio could not be played.</translation>
    </message>
    <message>
        <source>La operación se interrumpió.</source>
        <translation>The operation was interrupted.</translation>
    </message>
    <message>
        <source>Algo salió mal.</source>
        <translation>Something went wrong.</translation>
    </message>
</context>
<context>
    <name>FavoritesPage</name>
    <message>
        <source>Favoritos</source>
        <translation>Favorites</translation>
    </message>
    <message>
        <source>No hay favoritos</source>
        <translation>No favorites</translation>
    </message>
</context>
<context>
    <name>Format</name>
    <message>
        <source>Queda menos de 1 min</source>
        <translation>Less than 1 min left</translation>
    </message>
    <message numerus="yes">
        <source>Quedan %n min</source>
        <translation>
            <numerusform>%n min left</numerusform>
            <numerusform>%n min left</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Quedan %n h</source>
        <translation>
            <numerusform>%n h left</numerusform>
            <numerusform>%n h left</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Quedan %n h %1 min</source>
        <translation>
            <numerusform>%n h %1 min left</numerusform>
            <numerusform>%n h %1 min left</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FullPlayerControls</name>
    <message numerus="yes">
        <source>Retroceder %n segundos</source>
        <translation>
            <numerusform>Back %n second</numerusform>
            <numerusform>Back %n seconds</numerusform>
        </translation>
    </message>
    <message>
        <source>Cargando el capítulo</source>
        <translation>Loading the chapter</translation>
    </message>
    <message>
        <source>Pausa</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Reproducir</source>
        <translation>Play</translation>
    </message>
    <message numerus="yes">
        <source>Avanzar %n segundos</source>
        <translation>
            <numerusform>Forward %n second</numerusform>
            <numerusform>Forward %n seconds</numerusform>
        </translation>
    </message>
    <message>
        <source>Capítulo anterior</source>
        <translation>Previous chapter</translation>
    </message>
    <message>
        <source>Capítulo siguiente</source>
        <translation>Next chapter</translation>
    </message>
</context>
<context>
    <name>HomePage</name>
    <message>
        <source>Continuar escuchando</source>
        <translation>Continue listening</translation>
    </message>
    <message>
        <source>En curso</source>
        <translation>In progress</translation>
    </message>
    <message>
        <source>Favoritos</source>
        <translation>Favorites</translation>
    </message>
    <message>
        <source>Populares en español</source>
        <translation>Popular in Spanish</translation>
    </message>
    <message>
        <source>Cargando audiolibros</source>
        <translation>Loading audiobooks</translation>
    </message>
    <message>
        <source>No se encontraron audiolibros</source>
        <translation>No audiobooks found</translation>
    </message>
    <message>
        <source>Recientes</source>
        <translation>Recent</translation>
    </message>
    <message>
        <source>Inicio</source>
        <translation>Home</translation>
    </message>
</context>
<context>
    <name>HttpClient</name>
    <message>
        <source>La respuesta del servidor no se pudo leer.</source>
        <translation>The server&apos;s answer could not be read.</translation>
    </message>
    <message>
        <source>La conexión se cortó antes de terminar. Comprueba tu conexión.</source>
        <translation>The connection was cut before the end. Check your connection.</translation>
    </message>
</context>
<context>
    <name>LanguageName</name>
    <message>
        <source>Español</source>
        <translation>Spanish</translation>
    </message>
    <message>
        <source>Inglés</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Francés</source>
        <translation>French</translation>
    </message>
    <message>
        <source>Alemán</source>
        <translation>German</translation>
    </message>
    <message>
        <source>Italiano</source>
        <translation>Italian</translation>
    </message>
    <message>
        <source>Portugués</source>
        <translation>Portuguese</translation>
    </message>
    <message>
        <source>Latín</source>
        <translation>Latin</translation>
    </message>
    <message>
        <source>Multilingüe</source>
        <translation>Multilingual</translation>
    </message>
    <message>
        <source>Neerlandés</source>
        <translation>Dutch</translation>
    </message>
    <message>
        <source>Ruso</source>
        <translation>Russian</translation>
    </message>
    <message>
        <source>Polaco</source>
        <translation>Polish</translation>
    </message>
    <message>
        <source>Chino</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>Japonés</source>
        <translation>Japanese</translation>
    </message>
    <message>
        <source>Griego</source>
        <translation>Greek</translation>
    </message>
    <message>
        <source>Griego antiguo</source>
        <translation>Ancient Greek</translation>
    </message>
    <message>
        <source>Hebreo</source>
        <translation>Hebrew</translation>
    </message>
    <message>
        <source>Árabe</source>
        <translation>Arabic</translation>
    </message>
    <message>
        <source>Catalán</source>
        <translation>Catalan</translation>
    </message>
    <message>
        <source>Gallego</source>
        <translation>Galician</translation>
    </message>
    <message>
        <source>Euskera</source>
        <translation>Basque</translation>
    </message>
    <message>
        <source>Esperanto</source>
        <translation>Esperanto</translation>
    </message>
    <message>
        <source>Sueco</source>
        <translation>Swedish</translation>
    </message>
    <message>
        <source>Danés</source>
        <translation>Danish</translation>
    </message>
    <message>
        <source>Noruego</source>
        <translation>Norwegian</translation>
    </message>
    <message>
        <source>Finés</source>
        <translation>Finnish</translation>
    </message>
    <message>
        <source>Húngaro</source>
        <translation>Hungarian</translation>
    </message>
    <message>
        <source>Checo</source>
        <translation>Czech</translation>
    </message>
    <message>
        <source>Rumano</source>
        <translation>Romanian</translation>
    </message>
    <message>
        <source>Búlgaro</source>
        <translation>Bulgarian</translation>
    </message>
    <message>
        <source>Ucraniano</source>
        <translation>Ukrainian</translation>
    </message>
    <message>
        <source>Turco</source>
        <translation>Turkish</translation>
    </message>
    <message>
        <source>Tagalo</source>
        <translation>Tagalog</translation>
    </message>
    <message>
        <source>Coreano</source>
        <translation>Korean</translation>
    </message>
    <message>
        <source>Hindi</source>
        <translation>Hindi</translation>
    </message>
    <message>
        <source>Galés</source>
        <translation>Welsh</translation>
    </message>
    <message>
        <source>Irlandés</source>
        <translation>Irish</translation>
    </message>
    <message>
        <source>Inglés antiguo</source>
        <translation>Old English</translation>
    </message>
    <message>
        <source>Inglés medio</source>
        <translation>Middle English</translation>
    </message>
</context>
<context>
    <name>LibrivoxApi</name>
    <message>
        <source>el catálogo</source>
        <translation>the catalogue</translation>
    </message>
    <message>
        <source>Sin título</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>Capítulo</source>
        <translation>Chapter</translation>
    </message>
    <message>
        <source>Error al cargar audiolibros: %1</source>
        <translation>Error loading audiobooks: %1</translation>
    </message>
    <message>
        <source>Error al cargar por categoría: %1</source>
        <translation>Error loading the category: %1</translation>
    </message>
    <message>
        <source>Error al cargar capítulos: %1</source>
        <translation>Error loading chapters: %1</translation>
    </message>
</context>
<context>
    <name>Listening</name>
    <message>
        <source>No se pudo guardar dónde te quedaste: %1</source>
        <translation>Could not save where you stopped: %1</translation>
    </message>
    <message>
        <source>Terminado</source>
        <translation>Finished</translation>
    </message>
    <message>
        <source>Escuchado el %1 %</source>
        <translation>%1% listened</translation>
    </message>
</context>
<context>
    <name>ListeningSettings</name>
    <message>
        <source>Escucha</source>
        <translation>Listening</translation>
    </message>
    <message>
        <source>Velocidad inicial: %1</source>
        <translation>Starting speed: %1</translation>
    </message>
    <message>
        <source>Retroceder al reanudar</source>
        <translation>Rewind on resume</translation>
    </message>
    <message>
        <source>Al seguir tras una pausa, vuelve unos segundos atrás; más cuanto más larga fue</source>
        <translation>After a pause, playback goes back a few seconds; more the longer it was</translation>
    </message>
    <message>
        <source>Saltar silencios</source>
        <translation>Skip silences</translation>
    </message>
    <message>
        <source>Acorta las pausas largas de la grabación sin tocar la voz</source>
        <translation>Shortens the recording&apos;s long pauses without touching the voice</translation>
    </message>
    <message>
        <source>Saltar hacia atrás</source>
        <translation>Skip back</translation>
    </message>
    <message>
        <source>Saltar hacia adelante</source>
        <translation>Skip forward</translation>
    </message>
    <message>
        <source>Nivelar volumen</source>
        <translation>Even out volume</translation>
    </message>
    <message>
        <source>Iguala el volumen de los capítulos grabados más alto o más bajo</source>
        <translation>Evens out chapters recorded louder or quieter</translation>
    </message>
    <message>
        <source>Sonido mono</source>
        <translation>Mono sound</translation>
    </message>
    <message>
        <source>Los dos canales en cada oído, para escuchar con un solo auricular</source>
        <translation>Both channels in each ear, for listening with one earbud</translation>
    </message>
</context>
<context>
    <name>ListeningStatus</name>
    <message>
        <source>Sin empezar</source>
        <translation>Not started</translation>
    </message>
    <message>
        <source>Más opciones de escucha</source>
        <translation>More listening options</translation>
    </message>
    <message>
        <source>Marcar como terminado</source>
        <translation>Mark as finished</translation>
    </message>
    <message>
        <source>Marcar como no empezado</source>
        <translation>Mark as not started</translation>
    </message>
</context>
<context>
    <name>LocalLibraryService</name>
    <message>
        <source>No se pudo leer la carpeta de audiolibros.</source>
        <translation>The audiobook folder could not be read.</translation>
    </message>
    <message numerus="yes">
        <source>%n archivos</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
    <message>
        <source>«%1» no es un archivo de audio ni una carpeta con audio.</source>
        <translation>&quot;%1&quot; is neither an audio file nor a folder with audio.</translation>
    </message>
    <message>
        <source>No se pudo guardar la lista de libros del dispositivo.</source>
        <translation>The list of this device&apos;s books could not be saved.</translation>
    </message>
</context>
<context>
    <name>MainShell</name>
    <message>
        <source>Inicio</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>Explorar</source>
        <translation>Explore</translation>
    </message>
    <message>
        <source>Descargas</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>Ajustes</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>MiniPlayer</name>
    <message>
        <source>Abrir el reproductor: %1</source>
        <translation>Open the player: %1</translation>
    </message>
    <message>
        <source>Cargando el capítulo</source>
        <translation>Loading the chapter</translation>
    </message>
    <message>
        <source>Pausa</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Reproducir</source>
        <translation>Play</translation>
    </message>
</context>
<context>
    <name>MpvAudioEngine</name>
    <message>
        <source>El motor de audio no está disponible.</source>
        <translation>The audio engine is not available.</translation>
    </message>
    <message>
        <source>No hay salida de audio disponible.</source>
        <translation>No audio output is available.</translation>
    </message>
    <message>
        <source>No se encuentra el archivo «%1».</source>
        <translation>The file &quot;%1&quot; cannot be found.</translation>
    </message>
    <message>
        <source>No se puede reproducir «%1»: el archivo está dañado o no es audio.</source>
        <translation>Cannot play &quot;%1&quot;: the file is damaged or is not audio.</translation>
    </message>
    <message>
        <source>Este libro no está descargado y no hay conexión.</source>
        <translation>This book is not downloaded and there is no connection.</translation>
    </message>
    <message>
        <source>No se pudo cargar el audio.</source>
        <translation>The audio could not be loaded.</translation>
    </message>
    <message>
        <source>No se pudo cargar el reproductor de audio (libmpv).</source>
        <translation>The audio player (libmpv) could not be loaded.</translation>
    </message>
</context>
<context>
    <name>NavigationBar</name>
    <message>
        <source>Secciones</source>
        <translation>Sections</translation>
    </message>
</context>
<context>
    <name>NoticeBar</name>
    <message>
        <source>Reintentar</source>
        <translation>Retry</translation>
    </message>
</context>
<context>
    <name>OfflineBookRow</name>
    <message>
        <source>Archivo local</source>
        <translation>Local file</translation>
    </message>
    <message>
        <source>Descarga interrumpida</source>
        <translation>Download interrupted</translation>
    </message>
    <message>
        <source>Listo para escuchar sin conexión</source>
        <translation>Ready to listen offline</translation>
    </message>
    <message>
        <source>Descargando...</source>
        <translation>Downloading...</translation>
    </message>
    <message numerus="yes">
        <source>Descargando: %1 de %n capítulos</source>
        <translation>
            <numerusform>Downloading: %1 of %n chapter</numerusform>
            <numerusform>Downloading: %1 of %n chapters</numerusform>
        </translation>
    </message>
    <message>
        <source>Reanudar</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>Eliminar</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Eliminar descarga</source>
        <translation>Delete download</translation>
    </message>
</context>
<context>
    <name>PathOpener</name>
    <message>
        <source>Se ha omitido «%1»: no es un archivo de audio.</source>
        <translation>Skipped &quot;%1&quot;: it is not an audio file.</translation>
    </message>
</context>
<context>
    <name>Player</name>
    <message>
        <source>%1 de %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>No hay ningún libro que reproducir.</source>
        <translation>There is no book to play.</translation>
    </message>
</context>
<context>
    <name>PlayerBookmarks</name>
    <message>
        <source>Marcadores</source>
        <translation>Bookmarks</translation>
    </message>
    <message>
        <source>Exportar marcadores</source>
        <translation>Export bookmarks</translation>
    </message>
    <message>
        <source>Aún no hay marcadores en este libro. Añade uno con el botón del marcador, arriba.</source>
        <translation>No bookmarks in this book yet. Add one with the bookmark button above.</translation>
    </message>
    <message>
        <source>Texto (*.txt)</source>
        <translation>Text (*.txt)</translation>
    </message>
    <message>
        <source>Guardar</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>PlayerPage</name>
    <message>
        <source>Añadir marcador</source>
        <translation>Add bookmark</translation>
    </message>
    <message>
        <source>Temporizador de apagado</source>
        <translation>Sleep timer</translation>
    </message>
    <message>
        <source>No hay nada reproduciéndose</source>
        <translation>Nothing is playing</translation>
    </message>
    <message>
        <source>Marcadores guardados en %1</source>
        <translation>Bookmarks saved to %1</translation>
    </message>
    <message>
        <source>Capítulos</source>
        <translation>Chapters</translation>
    </message>
    <message>
        <source>Reproductor</source>
        <translation>Player</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>No se pudieron guardar las preferencias.</source>
        <translation>The preferences could not be saved.</translation>
    </message>
</context>
<context>
    <name>ReaderNames</name>
    <message>
        <source>%1 y %2</source>
        <comment>the last two names of a list</comment>
        <translation>%1 and %2</translation>
    </message>
    <message>
        <source>Leído por %1</source>
        <translation>Read by %1</translation>
    </message>
    <message>
        <source>Lectores: %1</source>
        <translation>Readers: %1</translation>
    </message>
    <message numerus="yes">
        <source>Lectores: %1 y %n más</source>
        <translation>
            <numerusform>Readers: %1 and %n more</numerusform>
            <numerusform>Readers: %1 and %n more</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RefreshIndicator</name>
    <message>
        <source>Actualizando</source>
        <translation>Refreshing</translation>
    </message>
</context>
<context>
    <name>RetryMessage</name>
    <message>
        <source>Reintentar</source>
        <translation>Retry</translation>
    </message>
</context>
<context>
    <name>SectionHeader</name>
    <message>
        <source>Ver todo</source>
        <translation>See all</translation>
    </message>
    <message>
        <source>Ver todo: %1</source>
        <translation>See all: %1</translation>
    </message>
</context>
<context>
    <name>SeekBar</name>
    <message>
        <source>Posición en el capítulo</source>
        <translation>Position in the chapter</translation>
    </message>
    <message>
        <source>%1 de %2</source>
        <translation>%1 of %2</translation>
    </message>
</context>
<context>
    <name>SettingsPage</name>
    <message>
        <source>Ajustes</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Volumen de reproducción</source>
        <translation>Playback volume</translation>
    </message>
    <message>
        <source>Amplificar audio</source>
        <translation>Boost audio</translation>
    </message>
    <message>
        <source>Aumenta el volumen máximo de la app (ideal si se escucha bajo)</source>
        <translation>Raises the app&apos;s maximum volume (ideal if it sounds quiet)</translation>
    </message>
    <message>
        <source>Seguir escuchando al cerrar la ventana</source>
        <translation>Keep listening when the window closes</translation>
    </message>
    <message>
        <source>Quillora sigue en la bandeja del sistema mientras suena un libro</source>
        <translation>Quillora stays in the system tray while a book plays</translation>
    </message>
    <message>
        <source>Idioma de la interfaz</source>
        <translation>Interface language</translation>
    </message>
    <message>
        <source>Se aplica al volver a abrir Quillora</source>
        <translation>Takes effect when Quillora is opened again</translation>
    </message>
    <message>
        <source>Acerca de</source>
        <translation>About</translation>
    </message>
    <message>
        <source>v%1 — Audiolibros gratuitos de dominio público</source>
        <translation>v%1 — Free public-domain audiobooks</translation>
    </message>
</context>
<context>
    <name>SkipAmountRow</name>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message numerus="yes">
        <source>%1: %n segundos</source>
        <translation>
            <numerusform>%1: %n second</numerusform>
            <numerusform>%1: %n seconds</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SleepCountdown</name>
    <message>
        <source>Fin del capítulo</source>
        <translation>End of chapter</translation>
    </message>
    <message>
        <source>Apagado en %1</source>
        <translation>Stops in %1</translation>
    </message>
    <message>
        <source>Al final del capítulo · %1</source>
        <translation>At the end of the chapter · %1</translation>
    </message>
    <message>
        <source>Al final del capítulo</source>
        <translation>At the end of the chapter</translation>
    </message>
    <message>
        <source>+5 min</source>
        <translation>+5 min</translation>
    </message>
    <message>
        <source>Añadir cinco minutos al temporizador</source>
        <translation>Add five minutes to the timer</translation>
    </message>
</context>
<context>
    <name>SleepInhibitor</name>
    <message>
        <source>Reproduciendo un audiolibro</source>
        <translation>Playing an audiobook</translation>
    </message>
</context>
<context>
    <name>SleepLengthDialog</name>
    <message>
        <source>Temporizador de apagado</source>
        <translation>Sleep timer</translation>
    </message>
    <message>
        <source>Iniciar</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Minutos hasta la pausa</source>
        <translation>Minutes until the pause</translation>
    </message>
</context>
<context>
    <name>SleepTimerMenu</name>
    <message>
        <source>Desactivado</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Desactivar el temporizador</source>
        <translation>Turn the timer off</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message numerus="yes">
        <source>Temporizador de %n minutos</source>
        <translation>
            <numerusform>Timer of %n minute</numerusform>
            <numerusform>Timer of %n minutes</numerusform>
        </translation>
    </message>
    <message>
        <source>Al final del capítulo</source>
        <translation>At the end of the chapter</translation>
    </message>
    <message>
        <source>Otra duración (%1 min)…</source>
        <translation>Other length (%1 min)…</translation>
    </message>
    <message>
        <source>Otra duración…</source>
        <translation>Other length…</translation>
    </message>
    <message>
        <source>+5 min</source>
        <translation>+5 min</translation>
    </message>
    <message>
        <source>Añadir cinco minutos al temporizador</source>
        <translation>Add five minutes to the timer</translation>
    </message>
</context>
<context>
    <name>SpeedButton</name>
    <message>
        <source>Velocidad %1</source>
        <translation>Speed %1</translation>
    </message>
    <message>
        <source>Cambiar a la siguiente velocidad</source>
        <translation>Change to the next speed</translation>
    </message>
    <message>
        <source>Velocidad de reproducción</source>
        <translation>Playback speed</translation>
    </message>
</context>
<context>
    <name>SpeedControl</name>
    <message>
        <source>Elegir la velocidad</source>
        <translation>Choose the speed</translation>
    </message>
</context>
<context>
    <name>SpeedDialog</name>
    <message>
        <source>Velocidad</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>Cerrar</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Más lento</source>
        <translation>Slower</translation>
    </message>
    <message>
        <source>Velocidad: %1</source>
        <translation>Speed: %1</translation>
    </message>
    <message>
        <source>Más rápido</source>
        <translation>Faster</translation>
    </message>
    <message>
        <source>Saltar silencios</source>
        <translation>Skip silences</translation>
    </message>
    <message>
        <source>Nivelar volumen</source>
        <translation>Even out volume</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Pausa</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Reproducir</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Mostrar Quillora</source>
        <translation>Show Quillora</translation>
    </message>
    <message>
        <source>Salir</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Audiolibros gratuitos de dominio público.</source>
        <translation>Free public-domain audiobooks.</translation>
    </message>
    <message>
        <source>Escribe un registro de diagnóstico en la salida de errores.</source>
        <translation>Writes a diagnostic log to standard error.</translation>
    </message>
    <message>
        <source>rutas</source>
        <translation>paths</translation>
    </message>
    <message>
        <source>Archivos de audio o una carpeta que reproducir como un libro.</source>
        <translation>Audio files or a folder to play as one book.</translation>
    </message>
    <message>
        <source>[archivo… | carpeta]</source>
        <translation>[file… | folder]</translation>
    </message>
    <message>
        <source>no hay pantalla en la que abrir la ventana (DISPLAY y WAYLAND_DISPLAY están vacías).</source>
        <translation>there is no display to open the window on (DISPLAY and WAYLAND_DISPLAY are empty).</translation>
    </message>
    <message>
        <source>No se puede evitar que el equipo se suspenda mientras escuchas.</source>
        <translation>The computer cannot be kept from suspending while you listen.</translation>
    </message>
</context>
</TS>
