<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About Tidewell</source>
        <translation>Über Tidewell</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Shows every process listening on a local TCP or UDP port, opens the service, and kills it on demand.</source>
        <translation>Zeigt jeden Prozess, der an einem lokalen TCP- oder UDP-Port lauscht, öffnet den Dienst und beendet ihn auf Wunsch.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Show this help, then exit.</source>
        <translation>Diese Hilfe zeigen und beenden.</translation>
    </message>
    <message>
        <source>Show the version, then exit.</source>
        <translation>Die Version zeigen und beenden.</translation>
    </message>
    <message>
        <source>Print the listening ports as a table, then exit.</source>
        <translation>Die lauschenden Ports als Tabelle ausgeben und beenden.</translation>
    </message>
    <message>
        <source>With --list: print them as JSON, one object per row.</source>
        <translation>Mit --list: als JSON ausgeben, ein Objekt je Zeile.</translation>
    </message>
    <message>
        <source>Draw the panel into a PNG file, then exit.</source>
        <translation>Das Fenster in eine PNG-Datei zeichnen und beenden.</translation>
    </message>
    <message>
        <source>file</source>
        <comment>the value of --snapshot in the help</comment>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Unerwartetes Argument „%1“.</translation>
    </message>
    <message>
        <source>--json goes with --list.</source>
        <translation>--json gehört zu --list.</translation>
    </message>
    <message>
        <source>--snapshot needs the name of a file.</source>
        <translation>--snapshot braucht einen Dateinamen.</translation>
    </message>
    <message>
        <source>Try &apos;tidewell --help&apos; for the options.</source>
        <translation>„tidewell --help“ zeigt die Optionen.</translation>
    </message>
    <message>
        <source>Environment, for --snapshot:
  TIDEWELL_SNAPSHOT=&lt;file&gt;           Draw the panel into a PNG file, as --snapshot does.
  TIDEWELL_SNAPSHOT_DEMO=1           Draw made-up ports instead of this machine&apos;s.
  TIDEWELL_SNAPSHOT_APPEARANCE=dark  Draw the dark look (else the light one).
  TIDEWELL_SNAPSHOT_SCALE=&lt;factor&gt;   Draw at this size (2: twice the size).
  TIDEWELL_SNAPSHOT_GLASS=1          Draw the count badge&apos;s glass look.
</source>
        <translation>Umgebung, für --snapshot:
  TIDEWELL_SNAPSHOT=&lt;Datei&gt;          Zeichnet das Fenster in eine PNG-Datei, wie --snapshot.
  TIDEWELL_SNAPSHOT_DEMO=1           Zeichnet erfundene Ports statt der dieses Rechners.
  TIDEWELL_SNAPSHOT_APPEARANCE=dark  Zeichnet das dunkle Aussehen (sonst das helle).
  TIDEWELL_SNAPSHOT_SCALE=&lt;Faktor&gt;   Zeichnet in dieser Größe (2: doppelt so groß).
  TIDEWELL_SNAPSHOT_GLASS=1          Zeichnet das Zähler-Abzeichen mit Glaseffekt.
</translation>
    </message>
    <message>
        <source>End what listens on each PORT[/tcp|/udp] given (TCP without one), then exit.</source>
        <translation>Beenden, was an jedem angegebenen PORT[/tcp|/udp] lauscht (ohne Angabe TCP), dann beenden.</translation>
    </message>
    <message>
        <source>With --kill: SIGKILL instead of SIGTERM.</source>
        <translation>Mit --kill: SIGKILL statt SIGTERM.</translation>
    </message>
    <message>
        <source>With --kill: ask nothing first (needed without a terminal).</source>
        <translation>Mit --kill: vorher nichts fragen (ohne Terminal nötig).</translation>
    </message>
    <message>
        <source>Exit as soon as something listens on PORT, or with status 1 at the time-out.</source>
        <translation>Beenden, sobald etwas an PORT lauscht, oder mit Status 1 bei Zeitüberschreitung.</translation>
    </message>
    <message>
        <source>Exit as soon as nothing listens on PORT, or with status 1 at the time-out.</source>
        <translation>Beenden, sobald nichts mehr an PORT lauscht, oder mit Status 1 bei Zeitüberschreitung.</translation>
    </message>
    <message numerus="yes">
        <source>With --wait or --wait-free: wait at most this long (%n second(s) without it).</source>
        <translation>
            <numerusform>Mit --wait oder --wait-free: höchstens so lange warten (ohne Angabe %n Sekunde).</numerusform>
            <numerusform>Mit --wait oder --wait-free: höchstens so lange warten (ohne Angabe %n Sekunden).</numerusform>
        </translation>
    </message>
    <message>
        <source>seconds</source>
        <comment>the value of --timeout in the help</comment>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>With --list: only these ports; with --kill, --wait and --wait-free: the ports meant.</source>
        <translation>Mit --list: nur diese Ports; mit --kill, --wait und --wait-free: die gemeinten Ports.</translation>
    </message>
    <message>
        <source>[PORT…]</source>
        <comment>the positional arguments in the help&apos;s first line</comment>
        <translation>[PORT…]</translation>
    </message>
    <message>
        <source>Choose one of --help, --version, --list, --kill, --wait, --wait-free and --snapshot.</source>
        <translation>Nur eines von --help, --version, --list, --kill, --wait, --wait-free und --snapshot wählen.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a port: give a number from 1 to 65535, with /tcp or /udp after it if you like.</source>
        <translation>„%1“ ist kein Port: eine Zahl von 1 bis 65535 angeben, auf Wunsch mit /tcp oder /udp dahinter.</translation>
    </message>
    <message>
        <source>--force and --yes go with --kill.</source>
        <translation>--force und --yes gehören zu --kill.</translation>
    </message>
    <message>
        <source>--timeout goes with --wait and --wait-free.</source>
        <translation>--timeout gehört zu --wait und --wait-free.</translation>
    </message>
    <message>
        <source>--kill needs the ports to end, such as 8000 or 5353/udp.</source>
        <translation>--kill braucht die zu beendenden Ports, etwa 8000 oder 5353/udp.</translation>
    </message>
    <message>
        <source>--wait and --wait-free take one port.</source>
        <translation>--wait und --wait-free nehmen einen Port.</translation>
    </message>
    <message>
        <source>--timeout needs a number of seconds.</source>
        <translation>--timeout braucht eine Zahl von Sekunden.</translation>
    </message>
    <message>
        <source>Exit status of --kill: 0 when everything named was ended, 1 when nothing listens on a port
named, 3 when an end was refused, declined or did not happen in time.

</source>
        <translation>Status von --kill: 0, wenn alles Genannte beendet wurde, 1, wenn an einem genannten Port
nichts lauscht, 3, wenn ein Beenden verweigert, abgelehnt oder nicht rechtzeitig erfolgt ist.

</translation>
    </message>
    <message>
        <source>Shows every process listening on a local TCP or UDP port in the tray, and ends it on demand.
Without options it starts in the tray; started again, it opens the running one&apos;s panel.</source>
        <translation>Zeigt im Systembereich jeden Prozess, der an einem lokalen TCP- oder UDP-Port lauscht, und beendet ihn auf Wunsch.
Ohne Optionen startet es im Systembereich; erneut gestartet, öffnet es das Fenster des laufenden.</translation>
    </message>
</context>
<context>
    <name>DesktopServices</name>
    <message>
        <source>No application could open %1</source>
        <translation>Keine Anwendung konnte %1 öffnen</translation>
    </message>
    <message>
        <source>xdg-open ended abnormally opening %1</source>
        <translation>xdg-open brach beim Öffnen von %1 ab</translation>
    </message>
    <message>
        <source>xdg-open could not be launched</source>
        <translation>xdg-open konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>The application for %1 failed to open it</source>
        <translation>Die Anwendung für %1 konnte es nicht öffnen</translation>
    </message>
    <message>
        <source>xdg-open failed with status %1 opening %2</source>
        <translation>xdg-open scheiterte mit Status %1 beim Öffnen von %2</translation>
    </message>
</context>
<context>
    <name>DockerError</name>
    <message>
        <source>podman-compose not found</source>
        <translation>podman-compose nicht gefunden</translation>
    </message>
    <message>
        <source>docker CLI not found</source>
        <translation>docker-Befehl nicht gefunden</translation>
    </message>
    <message>
        <source>docker timed out</source>
        <translation>docker hat nicht rechtzeitig geantwortet</translation>
    </message>
    <message>
        <source>The engine answered HTTP %1</source>
        <translation>Die Engine antwortete mit HTTP %1</translation>
    </message>
    <message>
        <source>%1 is not a container&apos;s id</source>
        <translation>%1 ist keine Container-ID</translation>
    </message>
    <message>
        <source>The container engine is not running</source>
        <translation>Die Container-Engine läuft nicht</translation>
    </message>
</context>
<context>
    <name>EmptyState</name>
    <message>
        <source>Show System Ports</source>
        <translation>Systemports zeigen</translation>
    </message>
</context>
<context>
    <name>EngineAPI</name>
    <message>
        <source>The engine at %1 answered HTTP %2 to its listing</source>
        <translation>Die Engine unter %1 beantwortete die Auflistung mit HTTP %2</translation>
    </message>
    <message>
        <source>The engine at %1 answered its listing with no list</source>
        <translation>Die Engine unter %1 beantwortete die Auflistung ohne Liste</translation>
    </message>
    <message>
        <source>The engine at %1 did not answer: %2</source>
        <translation>Die Engine unter %1 antwortete nicht: %2</translation>
    </message>
    <message>
        <source>The engine at %1 answered more than %2 MiB</source>
        <translation>Die Engine unter %1 antwortete mit mehr als %2 MiB</translation>
    </message>
</context>
<context>
    <name>GlobalShortcut</name>
    <message>
        <source>Open the Panel</source>
        <translation>Fenster öffnen</translation>
    </message>
</context>
<context>
    <name>KillMessages</name>
    <message>
        <source>Authentication cancelled</source>
        <translation>Anmeldung abgebrochen</translation>
    </message>
    <message>
        <source>Still running. Right-click to Force Kill</source>
        <translation>Läuft noch. Rechtsklick zum Erzwingen</translation>
    </message>
    <message>
        <source>Cannot verify this process: its start time could not be read when it was listed, so nothing was signalled</source>
        <translation>Dieser Prozess lässt sich nicht prüfen: Seine Startzeit war beim Auflisten nicht lesbar, daher wurde kein Signal gesendet</translation>
    </message>
    <message>
        <source>The administrator prompt was not answered</source>
        <translation>Die Administrator-Abfrage wurde nicht beantwortet</translation>
    </message>
    <message>
        <source>pkexec exited with status %1</source>
        <translation>pkexec endete mit Status %1</translation>
    </message>
    <message>
        <source>Ending another user&apos;s process needs %1, which is not installed</source>
        <translation>Den Prozess eines anderen Benutzers zu beenden braucht %1, das nicht installiert ist</translation>
    </message>
    <message>
        <source>The administrator&apos;s password was not asked: no authentication agent is running</source>
        <translation>Das Administratorpasswort wurde nicht abgefragt: Es läuft kein Authentifizierungsagent</translation>
    </message>
    <message>
        <source>The administrator&apos;s password was not asked: the system&apos;s authorization service cannot be reached</source>
        <translation>Das Administratorpasswort wurde nicht abgefragt: Der Autorisierungsdienst des Systems ist nicht erreichbar</translation>
    </message>
    <message>
        <source>Not authorized to end another user&apos;s process</source>
        <translation>Nicht berechtigt, den Prozess eines anderen Benutzers zu beenden</translation>
    </message>
    <message>
        <source>%1 (pkexec: %2)</source>
        <comment>our sentence, then pkexec&apos;s own words</comment>
        <translation>%1 (pkexec: %2)</translation>
    </message>
</context>
<context>
    <name>NewPortAnnouncer</name>
    <message>
        <source>, </source>
        <comment>between the items of a list</comment>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <comment>a list and its last item</comment>
        <translation>%1 und %2</translation>
    </message>
    <message numerus="yes">
        <source>%1 and %n more</source>
        <translation>
            <numerusform>%1 und %n weiterer</numerusform>
            <numerusform>%1 und %n weitere</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 on %2</source>
        <comment>a new service and its port</comment>
        <translation>%1 auf %2</translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>und %n weiterer</numerusform>
            <numerusform>und %n weitere</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n new services</source>
        <translation>
            <numerusform>%n neuer Dienst</numerusform>
            <numerusform>%n neue Dienste</numerusform>
        </translation>
    </message>
    <message>
        <source>New services on ports %1</source>
        <translation>Neue Dienste auf den Ports %1</translation>
    </message>
    <message>
        <source>%1 started listening</source>
        <translation>%1 lauscht jetzt</translation>
    </message>
</context>
<context>
    <name>NotificationController</name>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Kill</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>%1 (%2) started listening</source>
        <comment>a process and its user</comment>
        <translation>%1 (%2) lauscht jetzt</translation>
    </message>
    <message>
        <source>%1 (PID %2) started listening</source>
        <translation>%1 (PID %2) lauscht jetzt</translation>
    </message>
    <message>
        <source>%1 (%2) started listening</source>
        <comment>a container and its engine and project</comment>
        <translation>%1 (%2) lauscht jetzt</translation>
    </message>
    <message>
        <source>New service on port %1</source>
        <translation>Neuer Dienst auf Port %1</translation>
    </message>
    <message>
        <source>Could not kill %1 on port %2</source>
        <translation>%1 auf Port %2 konnte nicht beendet werden</translation>
    </message>
</context>
<context>
    <name>PanelView</name>
    <message>
        <source>Ports</source>
        <translation>Ports</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Settings (F10)</source>
        <translation>Einstellungen (F10)</translation>
    </message>
    <message>
        <source>Search port, PID, process, folder…</source>
        <translation>Port, PID, Prozess, Ordner suchen…</translation>
    </message>
    <message>
        <source>↑ ↓ to select a row, Enter to open it, Ctrl+C to copy its address, Ctrl+Backspace twice to kill it (Ctrl+Shift+Backspace to force), Menu or Shift+F10 for its menu, F10 for settings, F5 to refresh, Esc to clear</source>
        <translation>↑ ↓ wählt eine Zeile, Eingabe öffnet sie, Strg+C kopiert ihre Adresse, zweimal Strg+Rücktaste beendet sie (Strg+Umschalt+Rücktaste erzwingt es), Menü oder Umschalt+F10 öffnet ihr Menü, F10 die Einstellungen, F5 aktualisiert, Esc leert</translation>
    </message>
    <message>
        <source>Search ports</source>
        <translation>Ports suchen</translation>
    </message>
    <message>
        <source>Copy Address</source>
        <translation>Adresse kopieren</translation>
    </message>
    <message>
        <source>Quit Tidewell</source>
        <translation>Tidewell beenden</translation>
    </message>
    <message>
        <source>Listening ports</source>
        <translation>Lauschende Ports</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <comment>the count badge while searching: rows shown of all</comment>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>The program is ending</source>
        <translation>Das Programm wird beendet</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n ports shown</source>
        <translation>
            <numerusform>%1 von %n Port angezeigt</numerusform>
            <numerusform>%1 von %n Ports angezeigt</numerusform>
        </translation>
    </message>
    <message>
        <source>Scanning…</source>
        <translation>Suche läuft…</translation>
    </message>
    <message>
        <source>Looking for services listening on TCP ports.</source>
        <translation>Sucht nach Diensten, die an TCP-Ports lauschen.</translation>
    </message>
    <message>
        <source>Could not list ports</source>
        <translation>Ports konnten nicht aufgelistet werden</translation>
    </message>
    <message>
        <source>No listening services</source>
        <translation>Keine lauschenden Dienste</translation>
    </message>
    <message>
        <source>Nothing is listening on a TCP port right now.</source>
        <translation>Gerade lauscht nichts an einem TCP-Port.</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>Keine Treffer</translation>
    </message>
    <message>
        <source>Try a different port or process name.</source>
        <translation>Einen anderen Port oder Prozessnamen versuchen.</translation>
    </message>
</context>
<context>
    <name>PortKill</name>
    <message>
        <source>%1 (PID %2)</source>
        <comment>a process and its PID</comment>
        <translation>%1 (PID %2)</translation>
    </message>
    <message>
        <source>%1&apos;s listener</source>
        <comment>a user</comment>
        <translation>der lauschende Socket von %1</translation>
    </message>
    <message>
        <source>%1 (%2&apos;s)</source>
        <comment>a service and its user</comment>
        <translation>%1 (von %2)</translation>
    </message>
    <message>
        <source>could not list the ports: %1</source>
        <translation>Ports konnten nicht aufgelistet werden: %1</translation>
    </message>
    <message>
        <source>nothing listens on UDP port %1</source>
        <translation>an UDP-Port %1 lauscht nichts</translation>
    </message>
    <message>
        <source>nothing listens on port %1</source>
        <translation>an Port %1 lauscht nichts</translation>
    </message>
    <message>
        <source>Stop container %1 on %2?</source>
        <translation>Container %1 an %2 stoppen?</translation>
    </message>
    <message>
        <source>left container %1 on %2 running</source>
        <translation>Container %1 an %2 läuft weiter</translation>
    </message>
    <message>
        <source>could not stop container %1: %2</source>
        <translation>Container %1 konnte nicht gestoppt werden: %2</translation>
    </message>
    <message>
        <source>stopped container %1 (port %2)</source>
        <translation>Container %1 gestoppt (Port %2)</translation>
    </message>
    <message>
        <source>port %1 is held by the container engine (%2), and no container of it could be named: nothing was ended</source>
        <translation>Port %1 hält die Container-Engine (%2), und kein Container dazu ließ sich nennen: nichts wurde beendet</translation>
    </message>
    <message>
        <source>End %1 on %2?</source>
        <translation>%1 an %2 beenden?</translation>
    </message>
    <message>
        <source>left %1 on %2 running</source>
        <translation>%1 an %2 läuft weiter</translation>
    </message>
    <message>
        <source>ended %1 on %2</source>
        <translation>%1 an %2 beendet</translation>
    </message>
    <message>
        <source>%1 on %2 is still running</source>
        <translation>%1 an %2 läuft noch</translation>
    </message>
    <message>
        <source>%1 on %2 is still running; --force sends SIGKILL</source>
        <translation>%1 an %2 läuft noch; --force sendet SIGKILL</translation>
    </message>
    <message>
        <source>%1 on %2 was not ended: the administrator&apos;s password was not given</source>
        <translation>%1 an %2 wurde nicht beendet: das Administratorpasswort wurde nicht eingegeben</translation>
    </message>
    <message>
        <source>could not end %1 on %2: %3</source>
        <translation>%1 an %2 konnte nicht beendet werden: %3</translation>
    </message>
    <message>
        <source>--kill asks before it ends anything, and there is no terminal to ask on: add --yes</source>
        <translation>--kill fragt, bevor es etwas beendet, und es gibt kein Terminal zum Fragen: --yes angeben</translation>
    </message>
</context>
<context>
    <name>PortListing</name>
    <message>
        <source>PORT</source>
        <translation>PORT</translation>
    </message>
    <message>
        <source>ADDRESS</source>
        <translation>ADRESSE</translation>
    </message>
    <message>
        <source>PID</source>
        <translation>PID</translation>
    </message>
    <message>
        <source>USER</source>
        <translation>BENUTZER</translation>
    </message>
    <message>
        <source>NAME</source>
        <translation>NAME</translation>
    </message>
    <message>
        <source>KIND</source>
        <translation>ART</translation>
    </message>
    <message>
        <source>WHERE</source>
        <translation>WO</translation>
    </message>
    <message>
        <source>could not list the ports: %1</source>
        <translation>Ports konnten nicht aufgelistet werden: %1</translation>
    </message>
    <message>
        <source>PROTO</source>
        <translation>PROTO</translation>
    </message>
</context>
<context>
    <name>PortMonitor</name>
    <message>
        <source>The scan did not finish within %1 s and was abandoned</source>
        <translation>Die Suche endete nicht innerhalb von %1 s und wurde abgebrochen</translation>
    </message>
    <message>
        <source>No process listens on port %1</source>
        <translation>Kein Prozess lauscht an Port %1</translation>
    </message>
    <message>
        <source>Its process cannot be found: it does not let its descriptors be read, so nothing was signalled</source>
        <translation>Sein Prozess ist nicht zu finden: Er lässt seine Deskriptoren nicht lesen, daher wurde nichts signalisiert</translation>
    </message>
    <message>
        <source>%1 was started again by systemd</source>
        <translation>%1 wurde von systemd erneut gestartet</translation>
    </message>
    <message>
        <source>Stop the unit to end it for good.</source>
        <translation>Beenden Sie die Unit, um sie endgültig zu stoppen.</translation>
    </message>
</context>
<context>
    <name>PortRowView</name>
    <message>
        <source>Not limited to this computer: other devices on your network can reach this port unless a firewall blocks it</source>
        <translation>Nicht auf diesen Rechner beschränkt: Andere Geräte im Netzwerk erreichen diesen Port, sofern keine Firewall ihn sperrt</translation>
    </message>
    <message>
        <source>Reachable from the network</source>
        <translation>Aus dem Netzwerk erreichbar</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>%1 container</source>
        <translation>%1-Container</translation>
    </message>
    <message>
        <source> · PID %1</source>
        <translation> · PID %1</translation>
    </message>
    <message>
        <source>Open %1 on port %2</source>
        <translation>%1 auf Port %2 öffnen</translation>
    </message>
    <message>
        <source>Copy URL for %1 on port %2</source>
        <translation>URL von %1 auf Port %2 kopieren</translation>
    </message>
    <message>
        <source>Stop container %1 (click again to confirm)</source>
        <translation>Container %1 stoppen (zum Bestätigen erneut klicken)</translation>
    </message>
    <message>
        <source>Down %1 (click again to confirm; right-click for the whole project)</source>
        <translation>%1 herunterfahren (zum Bestätigen erneut klicken; Rechtsklick für das ganze Projekt)</translation>
    </message>
    <message>
        <source>Confirm stop</source>
        <translation>Stoppen bestätigen</translation>
    </message>
    <message>
        <source>Confirm down</source>
        <translation>Herunterfahren bestätigen</translation>
    </message>
    <message>
        <source>Kill %1 on port %2</source>
        <translation>%1 auf Port %2 beenden</translation>
    </message>
    <message>
        <source>Kill process (click again to confirm, Alt for force kill)</source>
        <translation>Prozess beenden (zum Bestätigen erneut klicken, Alt zum Erzwingen)</translation>
    </message>
    <message>
        <source>Confirm kill</source>
        <translation>Beenden bestätigen</translation>
    </message>
    <message>
        <source>Copied %1</source>
        <translation>%1 kopiert</translation>
    </message>
    <message>
        <source>Ended %1</source>
        <translation>%1 beendet</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <comment>a failure announced: the row&apos;s name, what went wrong</comment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1. %2</source>
        <comment>a row&apos;s failure line, then its description</comment>
        <translation>%1. %2</translation>
    </message>
    <message>
        <source>Stop %1</source>
        <translation>%1 stoppen</translation>
    </message>
    <message>
        <source>Stop the systemd unit (click again to confirm, Alt to kill its process)</source>
        <translation>Die systemd-Unit stoppen (zum Bestätigen erneut klicken, Alt beendet ihren Prozess)</translation>
    </message>
    <message>
        <source>Stop</source>
        <comment>a systemd unit&apos;s control</comment>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>Stopped %1</source>
        <translation>%1 gestoppt</translation>
    </message>
</context>
<context>
    <name>PortWait</name>
    <message numerus="yes">
        <source>port %1 is still in use after %n second(s)</source>
        <translation>
            <numerusform>Port %1 ist nach %n Sekunde noch belegt</numerusform>
            <numerusform>Port %1 ist nach %n Sekunden noch belegt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>nothing listens on port %1 after %n second(s)</source>
        <translation>
            <numerusform>an Port %1 lauscht nach %n Sekunde nichts</numerusform>
            <numerusform>an Port %1 lauscht nach %n Sekunden nichts</numerusform>
        </translation>
    </message>
    <message>
        <source>could not read the listening sockets: %1</source>
        <translation>die lauschenden Sockets konnten nicht gelesen werden: %1</translation>
    </message>
</context>
<context>
    <name>ProductionMonitor</name>
    <message>
        <source>Could not open</source>
        <translation>Öffnen fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>RefreshButton</name>
    <message>
        <source>Refresh now</source>
        <translation>Jetzt aktualisieren</translation>
    </message>
</context>
<context>
    <name>RowMenu</name>
    <message numerus="yes">
        <source>Down project %1 (%n container(s))</source>
        <translation>
            <numerusform>Projekt %1 herunterfahren (%n Container)</numerusform>
            <numerusform>Projekt %1 herunterfahren (%n Container)</numerusform>
        </translation>
    </message>
    <message>
        <source>Open %1</source>
        <translation>%1 öffnen</translation>
    </message>
    <message>
        <source>Copy URL</source>
        <translation>URL kopieren</translation>
    </message>
    <message>
        <source>Copy PID</source>
        <translation>PID kopieren</translation>
    </message>
    <message>
        <source>Copy host:port</source>
        <translation>Host:Port kopieren</translation>
    </message>
    <message>
        <source>Reveal in File Manager</source>
        <translation>Im Dateimanager zeigen</translation>
    </message>
    <message>
        <source>Open Folder %1</source>
        <translation>Ordner %1 öffnen</translation>
    </message>
    <message>
        <source>Copy Folder Path</source>
        <translation>Ordnerpfad kopieren</translation>
    </message>
    <message>
        <source>Hide %1</source>
        <translation>%1 ausblenden</translation>
    </message>
    <message>
        <source>Kill %1 backend (PID %2)</source>
        <translation>%1-Backend beenden (PID %2)</translation>
    </message>
    <message>
        <source>Kill %1 backend</source>
        <translation>%1-Backend beenden</translation>
    </message>
    <message>
        <source>Force Kill %1 backend</source>
        <translation>%1-Backend beenden erzwingen</translation>
    </message>
    <message>
        <source>Kill (SIGTERM)</source>
        <translation>Beenden (SIGTERM)</translation>
    </message>
    <message>
        <source>Force Kill (SIGKILL)</source>
        <translation>Beenden erzwingen (SIGKILL)</translation>
    </message>
    <message>
        <source>Stop %1</source>
        <translation>%1 stoppen</translation>
    </message>
</context>
<context>
    <name>RowTexts</name>
    <message numerus="yes">
        <source>%n listening port(s)</source>
        <translation>
            <numerusform>%n lauschender Port</numerusform>
            <numerusform>%n lauschende Ports</numerusform>
        </translation>
    </message>
    <message>
        <source>container %1</source>
        <translation>Container %1</translation>
    </message>
    <message>
        <source>all interfaces</source>
        <translation>allen Schnittstellen</translation>
    </message>
    <message>
        <source>Listening on %1 (%2)</source>
        <translation>Lauscht auf %1 (%2)</translation>
    </message>
    <message>
        <source>Container %1 (%2), port %3</source>
        <translation>Container %1 (%2), Port %3</translation>
    </message>
    <message>
        <source>via %1 · PID %2</source>
        <translation>über %1 · PID %2</translation>
    </message>
    <message>
        <source>via the engine&apos;s proxy, opened by %1</source>
        <translation>über den Proxy der Container-Engine, geöffnet von %1</translation>
    </message>
    <message>
        <source>Forwarded by the engine; no process listens on the port</source>
        <translation>Von der Engine weitergeleitet; kein Prozess lauscht an dem Port</translation>
    </message>
    <message>
        <source>Opened by %1; its process is visible only to an administrator</source>
        <translation>Geöffnet von %1; der Prozess ist nur für Administratoren sichtbar</translation>
    </message>
    <message>
        <source>cgroup %1</source>
        <translation>cgroup %1</translation>
    </message>
    <message>
        <source>in %1</source>
        <comment>the folder a process runs in</comment>
        <translation>in %1</translation>
    </message>
    <message>
        <source>%1 · PID %2</source>
        <comment>user and process number</comment>
        <translation>%1 · PID %2</translation>
    </message>
    <message>
        <source>Started %1</source>
        <translation>Gestartet %1</translation>
    </message>
    <message>
        <source>Port %1 is held by another user&apos;s service</source>
        <translation>Port %1 gehört dem Dienst eines anderen Benutzers</translation>
    </message>
    <message>
        <source>%1, opened by %2, shows when system ports are shown.</source>
        <translation>%1, geöffnet von %2, erscheint, wenn Systemports gezeigt werden.</translation>
    </message>
    <message>
        <source>Port %1 is held by other users&apos; services</source>
        <translation>Port %1 gehört Diensten anderer Benutzer</translation>
    </message>
    <message>
        <source>Ports %1 are held by other users&apos; services</source>
        <translation>Die Ports %1 gehören Diensten anderer Benutzer</translation>
    </message>
    <message>
        <source>They show when system ports are shown.</source>
        <translation>Sie erscheinen, wenn Systemports gezeigt werden.</translation>
    </message>
    <message>
        <source>Open %1</source>
        <translation>%1 öffnen</translation>
    </message>
    <message>
        <source>No app opens %1:// links. Click to copy %2</source>
        <translation>Keine App öffnet %1://-Links. Klicken, um %2 zu kopieren</translation>
    </message>
    <message>
        <source>Stop</source>
        <comment>a container control</comment>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>Down</source>
        <comment>a container control: take a compose service down</comment>
        <translation>Herunterfahren</translation>
    </message>
    <message>
        <source>Stopped %1</source>
        <translation>%1 gestoppt</translation>
    </message>
    <message>
        <source>Took down %1</source>
        <translation>%1 heruntergefahren</translation>
    </message>
    <message>
        <source>Took down project %1</source>
        <translation>Projekt %1 heruntergefahren</translation>
    </message>
    <message>
        <source>PID %1</source>
        <translation>PID %1</translation>
    </message>
    <message>
        <source>reachable from the network</source>
        <translation>aus dem Netzwerk erreichbar</translation>
    </message>
    <message>
        <source>, </source>
        <comment>between the parts of a row&apos;s spoken name</comment>
        <translation>, </translation>
    </message>
    <message>
        <source>Press again to stop %1</source>
        <translation>Zum Stoppen von %1 erneut drücken</translation>
    </message>
    <message>
        <source>Press again to take down %1</source>
        <translation>Zum Herunterfahren von %1 erneut drücken</translation>
    </message>
    <message>
        <source>Press again to force kill the container engine&apos;s forwarder, PID %1</source>
        <translation>Erneut drücken, um die Weiterleitung der Container-Engine zwangsweise zu beenden, PID %1</translation>
    </message>
    <message>
        <source>Press again to force kill the container engine&apos;s forwarder</source>
        <translation>Erneut drücken, um die Weiterleitung der Container-Engine zwangsweise zu beenden</translation>
    </message>
    <message>
        <source>Press again to force kill %1</source>
        <translation>Erneut drücken, um %1 zwangsweise zu beenden</translation>
    </message>
    <message>
        <source>Press again to kill %1</source>
        <translation>Zum Beenden von %1 erneut drücken</translation>
    </message>
    <message>
        <source>Stop %1</source>
        <translation>%1 stoppen</translation>
    </message>
    <message>
        <source>Down %1</source>
        <translation>%1 herunterfahren</translation>
    </message>
    <message>
        <source>Still running. Press Ctrl+Shift+Backspace to force kill</source>
        <translation>Läuft noch. Strg+Umschalt+Rücktaste zum Erzwingen</translation>
    </message>
    <message>
        <source>Opened by you; its process does not let its descriptors be read</source>
        <translation>Von Ihnen geöffnet; sein Prozess lässt seine Deskriptoren nicht lesen</translation>
    </message>
    <message>
        <source>As the engine last listed it; its latest answer failed: %1</source>
        <translation>So, wie die Engine ihn zuletzt auflistete; ihre letzte Antwort schlug fehl: %1</translation>
    </message>
    <message>
        <source>Your systemd unit %1</source>
        <translation>Ihre systemd-Unit %1</translation>
    </message>
    <message>
        <source>systemd unit %1</source>
        <translation>systemd-Unit %1</translation>
    </message>
    <message>
        <source>Started again by systemd after a kill: stop the unit to end it</source>
        <translation>Nach dem Beenden von systemd erneut gestartet: stoppen Sie die Unit, um sie zu beenden</translation>
    </message>
</context>
<context>
    <name>ScanError</name>
    <message>
        <source>lsof failed: %1</source>
        <translation>lsof fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>socket scan failed: %1</source>
        <translation>Socket-Suche fehlgeschlagen: %1</translation>
    </message>
</context>
<context>
    <name>SettingsMenu</name>
    <message>
        <source>Launch at Login</source>
        <translation>Bei Anmeldung starten</translation>
    </message>
    <message>
        <source>Notify on new ports</source>
        <translation>Bei neuen Ports benachrichtigen</translation>
    </message>
    <message>
        <source>Show system ports</source>
        <translation>Systemports zeigen</translation>
    </message>
    <message>
        <source>Hide system services</source>
        <translation>Systemdienste ausblenden</translation>
    </message>
    <message>
        <source>Hidden Processes (%1)</source>
        <translation>Ausgeblendete Prozesse (%1)</translation>
    </message>
    <message>
        <source>Show %1</source>
        <translation>%1 zeigen</translation>
    </message>
    <message>
        <source>Show All</source>
        <translation>Alle zeigen</translation>
    </message>
    <message>
        <source>About Tidewell</source>
        <translation>Über Tidewell</translation>
    </message>
    <message>
        <source>Show Ports</source>
        <translation>Ports anzeigen</translation>
    </message>
    <message>
        <source>Shortcut: none — set one in System Settings › Shortcuts</source>
        <translation>Tastenkürzel: keins — in Systemeinstellungen › Kurzbefehle festlegen</translation>
    </message>
    <message>
        <source>Show UDP listeners</source>
        <translation>UDP-Ports zeigen</translation>
    </message>
</context>
<context>
    <name>SnapshotMode</name>
    <message>
        <source>no file was named</source>
        <translation>es wurde keine Datei angegeben</translation>
    </message>
    <message>
        <source>a scale of %1 gives no picture of a size that can be drawn</source>
        <translation>ein Maßstab von %1 ergibt kein zeichenbares Bild</translation>
    </message>
    <message>
        <source>no memory for a picture of %1 × %2 pixels</source>
        <translation>kein Speicher für ein Bild von %1 × %2 Pixeln</translation>
    </message>
    <message>
        <source>tidewell: could not write the snapshot: %1</source>
        <translation>tidewell: Das Bild konnte nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>the picture could not be encoded as PNG</source>
        <translation>das Bild ließ sich nicht als PNG kodieren</translation>
    </message>
</context>
<context>
    <name>Spinner</name>
    <message>
        <source>In progress</source>
        <translation>Läuft</translation>
    </message>
</context>
<context>
    <name>StatusBarLabel</name>
    <message>
        <source>Tidewell, %1</source>
        <comment>the tray item: the program, its count</comment>
        <translation>Tidewell, %1</translation>
    </message>
</context>
<context>
    <name>SystemdUnits</name>
    <message>
        <source>%1 did not stop in time</source>
        <translation>%1 wurde nicht rechtzeitig gestoppt</translation>
    </message>
    <message>
        <source>Stopping %1 was cancelled</source>
        <translation>Das Stoppen von %1 wurde abgebrochen</translation>
    </message>
    <message>
        <source>%1 could not stop: a unit it depends on failed</source>
        <translation>%1 konnte nicht stoppen: eine Unit, von der sie abhängt, schlug fehl</translation>
    </message>
    <message>
        <source>%1 could not stop (%2)</source>
        <translation>%1 konnte nicht stoppen (%2)</translation>
    </message>
    <message>
        <source>systemd refused to stop %1: %2</source>
        <translation>systemd verweigerte das Stoppen von %1: %2</translation>
    </message>
    <message>
        <source>systemd cannot be reached to stop %1</source>
        <translation>systemd ist nicht erreichbar, um %1 zu stoppen</translation>
    </message>
</context>
<context>
    <name>TidewellApp</name>
    <message>
        <source>Tidewell: could not list ports</source>
        <translation>Tidewell: Ports konnten nicht aufgelistet werden</translation>
    </message>
    <message>
        <source>Tidewell: scanning…</source>
        <translation>Tidewell: Suche läuft…</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Tidewell lives in the tray of a desktop session, and none was found (neither DISPLAY nor WAYLAND_DISPLAY is set).
Without a desktop it can list the ports, or draw its panel into a picture:
  %1 --list
  %1 --snapshot ports.png
</source>
        <translation>Tidewell lebt im Systembereich einer Desktop-Sitzung, und es wurde keine gefunden (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt).
Ohne Desktop kann es die Ports auflisten oder sein Fenster in ein Bild zeichnen:
  %1 --list
  %1 --snapshot ports.png
</translation>
    </message>
</context>
</TS>
