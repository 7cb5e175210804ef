<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About Tidewell</source>
        <translation>À propos de Tidewell</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Shows every process listening on a local TCP or UDP port, opens the service, and kills it on demand.</source>
        <translation>Affiche chaque processus à l’écoute d’un port TCP ou UDP local, ouvre le service et le termine à la demande.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Show this help, then exit.</source>
        <translation>Afficher cette aide, puis quitter.</translation>
    </message>
    <message>
        <source>Show the version, then exit.</source>
        <translation>Afficher la version, puis quitter.</translation>
    </message>
    <message>
        <source>Print the listening ports as a table, then exit.</source>
        <translation>Afficher les ports à l’écoute sous forme de tableau, puis quitter.</translation>
    </message>
    <message>
        <source>With --list: print them as JSON, one object per row.</source>
        <translation>Avec --list : les afficher en JSON, un objet par ligne.</translation>
    </message>
    <message>
        <source>Draw the panel into a PNG file, then exit.</source>
        <translation>Dessiner le panneau dans un fichier PNG, puis quitter.</translation>
    </message>
    <message>
        <source>file</source>
        <comment>the value of --snapshot in the help</comment>
        <translation>fichier</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Argument inattendu « %1 ».</translation>
    </message>
    <message>
        <source>--json goes with --list.</source>
        <translation>--json va avec --list.</translation>
    </message>
    <message>
        <source>--snapshot needs the name of a file.</source>
        <translation>--snapshot demande un nom de fichier.</translation>
    </message>
    <message>
        <source>Try &apos;tidewell --help&apos; for the options.</source>
        <translation>« tidewell --help » affiche les options.</translation>
    </message>
    <message>
        <source>Environment, for --snapshot:
  TIDEWELL_SNAPSHOT=&lt;file&gt;           Draw the panel into a PNG file, as --snapshot does.
  TIDEWELL_SNAPSHOT_DEMO=1           Draw made-up ports instead of this machine&apos;s.
  TIDEWELL_SNAPSHOT_APPEARANCE=dark  Draw the dark look (else the light one).
  TIDEWELL_SNAPSHOT_SCALE=&lt;factor&gt;   Draw at this size (2: twice the size).
  TIDEWELL_SNAPSHOT_GLASS=1          Draw the count badge&apos;s glass look.
</source>
        <translation>Environnement, pour --snapshot :
  TIDEWELL_SNAPSHOT=&lt;fichier&gt;        Dessine le panneau dans un fichier PNG, comme --snapshot.
  TIDEWELL_SNAPSHOT_DEMO=1           Dessine des ports inventés au lieu de ceux de cet ordinateur.
  TIDEWELL_SNAPSHOT_APPEARANCE=dark  Dessine l’aspect sombre (sinon le clair).
  TIDEWELL_SNAPSHOT_SCALE=&lt;facteur&gt;  Dessine à cette taille (2 : deux fois plus grand).
  TIDEWELL_SNAPSHOT_GLASS=1          Dessine le badge du compteur avec son effet de verre.
</translation>
    </message>
    <message>
        <source>End what listens on each PORT[/tcp|/udp] given (TCP without one), then exit.</source>
        <translation>Arrêter ce qui écoute sur chaque PORT[/tcp|/udp] donné (TCP sans précision), puis quitter.</translation>
    </message>
    <message>
        <source>With --kill: SIGKILL instead of SIGTERM.</source>
        <translation>Avec --kill : SIGKILL au lieu de SIGTERM.</translation>
    </message>
    <message>
        <source>With --kill: ask nothing first (needed without a terminal).</source>
        <translation>Avec --kill : ne rien demander avant (nécessaire sans terminal).</translation>
    </message>
    <message>
        <source>Exit as soon as something listens on PORT, or with status 1 at the time-out.</source>
        <translation>Quitter dès que quelque chose écoute sur PORT, ou avec le code 1 à l’expiration du délai.</translation>
    </message>
    <message>
        <source>Exit as soon as nothing listens on PORT, or with status 1 at the time-out.</source>
        <translation>Quitter dès que plus rien n’écoute sur PORT, ou avec le code 1 à l’expiration du délai.</translation>
    </message>
    <message numerus="yes">
        <source>With --wait or --wait-free: wait at most this long (%n second(s) without it).</source>
        <translation>
            <numerusform>Avec --wait ou --wait-free : attendre au plus ce temps (%n seconde sans cette option).</numerusform>
            <numerusform>Avec --wait ou --wait-free : attendre au plus ce temps (%n secondes sans cette option).</numerusform>
        </translation>
    </message>
    <message>
        <source>seconds</source>
        <comment>the value of --timeout in the help</comment>
        <translation>secondes</translation>
    </message>
    <message>
        <source>With --list: only these ports; with --kill, --wait and --wait-free: the ports meant.</source>
        <translation>Avec --list : seulement ces ports ; avec --kill, --wait et --wait-free : les ports visés.</translation>
    </message>
    <message>
        <source>[PORT…]</source>
        <comment>the positional arguments in the help&apos;s first line</comment>
        <translation>[PORT…]</translation>
    </message>
    <message>
        <source>Choose one of --help, --version, --list, --kill, --wait, --wait-free and --snapshot.</source>
        <translation>Choisissez une seule option parmi --help, --version, --list, --kill, --wait, --wait-free et --snapshot.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a port: give a number from 1 to 65535, with /tcp or /udp after it if you like.</source>
        <translation>« %1 » n’est pas un port : donnez un nombre de 1 à 65535, suivi de /tcp ou /udp si vous le souhaitez.</translation>
    </message>
    <message>
        <source>--force and --yes go with --kill.</source>
        <translation>--force et --yes vont avec --kill.</translation>
    </message>
    <message>
        <source>--timeout goes with --wait and --wait-free.</source>
        <translation>--timeout va avec --wait et --wait-free.</translation>
    </message>
    <message>
        <source>--kill needs the ports to end, such as 8000 or 5353/udp.</source>
        <translation>--kill a besoin des ports à arrêter, par exemple 8000 ou 5353/udp.</translation>
    </message>
    <message>
        <source>--wait and --wait-free take one port.</source>
        <translation>--wait et --wait-free prennent un seul port.</translation>
    </message>
    <message>
        <source>--timeout needs a number of seconds.</source>
        <translation>--timeout a besoin d’un nombre de secondes.</translation>
    </message>
    <message>
        <source>Exit status of --kill: 0 when everything named was ended, 1 when nothing listens on a port
named, 3 when an end was refused, declined or did not happen in time.

</source>
        <translation>Code de sortie de --kill : 0 quand tout ce qui est nommé a été arrêté, 1 quand rien n’écoute
sur un port nommé, 3 quand un arrêt a été refusé, décliné ou n’a pas eu lieu à temps.

</translation>
    </message>
    <message>
        <source>Shows every process listening on a local TCP or UDP port in the tray, and ends it on demand.
Without options it starts in the tray; started again, it opens the running one&apos;s panel.</source>
        <translation>Affiche dans la zone de notification chaque processus à l’écoute d’un port TCP ou UDP local, et le termine à la demande.
Sans option, il démarre dans la zone de notification ; relancé, il ouvre le panneau de celui qui tourne.</translation>
    </message>
</context>
<context>
    <name>DesktopServices</name>
    <message>
        <source>No application could open %1</source>
        <translation>Aucune application n’a pu ouvrir %1</translation>
    </message>
    <message>
        <source>xdg-open ended abnormally opening %1</source>
        <translation>xdg-open s’est arrêté anormalement en ouvrant %1</translation>
    </message>
    <message>
        <source>xdg-open could not be launched</source>
        <translation>xdg-open n’a pas pu être lancé</translation>
    </message>
    <message>
        <source>The application for %1 failed to open it</source>
        <translation>L’application pour %1 n’a pas pu l’ouvrir</translation>
    </message>
    <message>
        <source>xdg-open failed with status %1 opening %2</source>
        <translation>xdg-open a échoué avec le statut %1 en ouvrant %2</translation>
    </message>
</context>
<context>
    <name>DockerError</name>
    <message>
        <source>podman-compose not found</source>
        <translation>podman-compose introuvable</translation>
    </message>
    <message>
        <source>docker CLI not found</source>
        <translation>commande docker introuvable</translation>
    </message>
    <message>
        <source>docker timed out</source>
        <translation>docker n’a pas répondu à temps</translation>
    </message>
    <message>
        <source>The engine answered HTTP %1</source>
        <translation>Le moteur a répondu HTTP %1</translation>
    </message>
    <message>
        <source>%1 is not a container&apos;s id</source>
        <translation>%1 n’est pas l’identifiant d’un conteneur</translation>
    </message>
    <message>
        <source>The container engine is not running</source>
        <translation>Le moteur de conteneurs ne tourne pas</translation>
    </message>
</context>
<context>
    <name>EmptyState</name>
    <message>
        <source>Show System Ports</source>
        <translation>Afficher les ports système</translation>
    </message>
</context>
<context>
    <name>EngineAPI</name>
    <message>
        <source>The engine at %1 answered HTTP %2 to its listing</source>
        <translation>Le moteur à %1 a répondu HTTP %2 à la liste</translation>
    </message>
    <message>
        <source>The engine at %1 answered its listing with no list</source>
        <translation>Le moteur à %1 a répondu à la liste sans liste</translation>
    </message>
    <message>
        <source>The engine at %1 did not answer: %2</source>
        <translation>Le moteur à %1 n’a pas répondu : %2</translation>
    </message>
    <message>
        <source>The engine at %1 answered more than %2 MiB</source>
        <translation>Le moteur à %1 a répondu plus de %2 Mio</translation>
    </message>
</context>
<context>
    <name>GlobalShortcut</name>
    <message>
        <source>Open the Panel</source>
        <translation>Ouvrir le panneau</translation>
    </message>
</context>
<context>
    <name>KillMessages</name>
    <message>
        <source>Authentication cancelled</source>
        <translation>Authentification annulée</translation>
    </message>
    <message>
        <source>Still running. Right-click to Force Kill</source>
        <translation>Toujours actif. Clic droit pour forcer l’arrêt</translation>
    </message>
    <message>
        <source>Cannot verify this process: its start time could not be read when it was listed, so nothing was signalled</source>
        <translation>Impossible de vérifier ce processus : son heure de démarrage n’a pas pu être lue lors du relevé, aucun signal n’a donc été envoyé</translation>
    </message>
    <message>
        <source>The administrator prompt was not answered</source>
        <translation>La demande d’administrateur est restée sans réponse</translation>
    </message>
    <message>
        <source>pkexec exited with status %1</source>
        <translation>pkexec s’est terminé avec le statut %1</translation>
    </message>
    <message>
        <source>Ending another user&apos;s process needs %1, which is not installed</source>
        <translation>Terminer le processus d’un autre utilisateur nécessite %1, qui n’est pas installé</translation>
    </message>
    <message>
        <source>The administrator&apos;s password was not asked: no authentication agent is running</source>
        <translation>Le mot de passe administrateur n’a pas été demandé : aucun agent d’authentification n’est lancé</translation>
    </message>
    <message>
        <source>The administrator&apos;s password was not asked: the system&apos;s authorization service cannot be reached</source>
        <translation>Le mot de passe administrateur n’a pas été demandé : le service d’autorisation du système est injoignable</translation>
    </message>
    <message>
        <source>Not authorized to end another user&apos;s process</source>
        <translation>Pas autorisé à arrêter le processus d’un autre utilisateur</translation>
    </message>
    <message>
        <source>%1 (pkexec: %2)</source>
        <comment>our sentence, then pkexec&apos;s own words</comment>
        <translation>%1 (pkexec : %2)</translation>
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
        <translation>%1 et %2</translation>
    </message>
    <message numerus="yes">
        <source>%1 and %n more</source>
        <translation>
            <numerusform>%1 et %n autre</numerusform>
            <numerusform>%1 et %n autres</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 on %2</source>
        <comment>a new service and its port</comment>
        <translation>%1 sur %2</translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>et %n autre</numerusform>
            <numerusform>et %n autres</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n new services</source>
        <translation>
            <numerusform>%n nouveau service</numerusform>
            <numerusform>%n nouveaux services</numerusform>
        </translation>
    </message>
    <message>
        <source>New services on ports %1</source>
        <translation>Nouveaux services sur les ports %1</translation>
    </message>
    <message>
        <source>%1 started listening</source>
        <translation>%1 est à l’écoute</translation>
    </message>
</context>
<context>
    <name>NotificationController</name>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Kill</source>
        <translation>Tuer</translation>
    </message>
    <message>
        <source>%1 (%2) started listening</source>
        <comment>a process and its user</comment>
        <translation>%1 (%2) est à l’écoute</translation>
    </message>
    <message>
        <source>%1 (PID %2) started listening</source>
        <translation>%1 (PID %2) est à l’écoute</translation>
    </message>
    <message>
        <source>%1 (%2) started listening</source>
        <comment>a container and its engine and project</comment>
        <translation>%1 (%2) est à l’écoute</translation>
    </message>
    <message>
        <source>New service on port %1</source>
        <translation>Nouveau service sur le port %1</translation>
    </message>
    <message>
        <source>Could not kill %1 on port %2</source>
        <translation>Impossible de tuer %1 sur le port %2</translation>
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
        <translation>Réglages</translation>
    </message>
    <message>
        <source>Settings (F10)</source>
        <translation>Réglages (F10)</translation>
    </message>
    <message>
        <source>Search port, PID, process, folder…</source>
        <translation>Chercher port, PID, processus, dossier…</translation>
    </message>
    <message>
        <source>↑ ↓ to select a row, Enter to open it, Ctrl+C to copy its address, Ctrl+Backspace twice to kill it (Ctrl+Shift+Backspace to force), Menu or Shift+F10 for its menu, F10 for settings, F5 to refresh, Esc to clear</source>
        <translation>↑ ↓ pour choisir une ligne, Entrée pour l’ouvrir, Ctrl+C pour copier son adresse, Ctrl+Retour arrière deux fois pour la tuer (Ctrl+Maj+Retour arrière pour forcer), Menu ou Maj+F10 pour son menu, F10 pour les réglages, F5 pour actualiser, Échap pour effacer</translation>
    </message>
    <message>
        <source>Search ports</source>
        <translation>Chercher des ports</translation>
    </message>
    <message>
        <source>Copy Address</source>
        <translation>Copier l’adresse</translation>
    </message>
    <message>
        <source>Quit Tidewell</source>
        <translation>Quitter Tidewell</translation>
    </message>
    <message>
        <source>Listening ports</source>
        <translation>Ports à l’écoute</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <comment>the count badge while searching: rows shown of all</comment>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>The program is ending</source>
        <translation>Le programme se termine</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n ports shown</source>
        <translation>
            <numerusform>%1 sur %n port affiché</numerusform>
            <numerusform>%1 sur %n ports affichés</numerusform>
        </translation>
    </message>
    <message>
        <source>Scanning…</source>
        <translation>Recherche…</translation>
    </message>
    <message>
        <source>Looking for services listening on TCP ports.</source>
        <translation>Recherche des services à l’écoute sur des ports TCP.</translation>
    </message>
    <message>
        <source>Could not list ports</source>
        <translation>Impossible de lister les ports</translation>
    </message>
    <message>
        <source>No listening services</source>
        <translation>Aucun service à l’écoute</translation>
    </message>
    <message>
        <source>Nothing is listening on a TCP port right now.</source>
        <translation>Rien n’écoute sur un port TCP pour l’instant.</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>Aucun résultat</translation>
    </message>
    <message>
        <source>Try a different port or process name.</source>
        <translation>Essayez un autre port ou nom de processus.</translation>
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
        <translation>l’écoute de %1</translation>
    </message>
    <message>
        <source>%1 (%2&apos;s)</source>
        <comment>a service and its user</comment>
        <translation>%1 (de %2)</translation>
    </message>
    <message>
        <source>could not list the ports: %1</source>
        <translation>impossible de lister les ports : %1</translation>
    </message>
    <message>
        <source>nothing listens on UDP port %1</source>
        <translation>rien n’écoute sur le port UDP %1</translation>
    </message>
    <message>
        <source>nothing listens on port %1</source>
        <translation>rien n’écoute sur le port %1</translation>
    </message>
    <message>
        <source>Stop container %1 on %2?</source>
        <translation>Arrêter le conteneur %1 sur %2 ?</translation>
    </message>
    <message>
        <source>left container %1 on %2 running</source>
        <translation>le conteneur %1 sur %2 continue de tourner</translation>
    </message>
    <message>
        <source>could not stop container %1: %2</source>
        <translation>impossible d’arrêter le conteneur %1 : %2</translation>
    </message>
    <message>
        <source>stopped container %1 (port %2)</source>
        <translation>conteneur %1 arrêté (port %2)</translation>
    </message>
    <message>
        <source>port %1 is held by the container engine (%2), and no container of it could be named: nothing was ended</source>
        <translation>le port %1 est tenu par le moteur de conteneurs (%2), et aucun de ses conteneurs n’a pu être nommé : rien n’a été arrêté</translation>
    </message>
    <message>
        <source>End %1 on %2?</source>
        <translation>Arrêter %1 sur %2 ?</translation>
    </message>
    <message>
        <source>left %1 on %2 running</source>
        <translation>%1 sur %2 continue de tourner</translation>
    </message>
    <message>
        <source>ended %1 on %2</source>
        <translation>%1 sur %2 arrêté</translation>
    </message>
    <message>
        <source>%1 on %2 is still running</source>
        <translation>%1 sur %2 tourne encore</translation>
    </message>
    <message>
        <source>%1 on %2 is still running; --force sends SIGKILL</source>
        <translation>%1 sur %2 tourne encore ; --force envoie SIGKILL</translation>
    </message>
    <message>
        <source>%1 on %2 was not ended: the administrator&apos;s password was not given</source>
        <translation>%1 sur %2 n’a pas été arrêté : le mot de passe administrateur n’a pas été donné</translation>
    </message>
    <message>
        <source>could not end %1 on %2: %3</source>
        <translation>impossible d’arrêter %1 sur %2 : %3</translation>
    </message>
    <message>
        <source>--kill asks before it ends anything, and there is no terminal to ask on: add --yes</source>
        <translation>--kill demande avant d’arrêter quoi que ce soit, et il n’y a pas de terminal où demander : ajoutez --yes</translation>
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
        <translation>UTILISATEUR</translation>
    </message>
    <message>
        <source>NAME</source>
        <translation>NOM</translation>
    </message>
    <message>
        <source>KIND</source>
        <translation>TYPE</translation>
    </message>
    <message>
        <source>WHERE</source>
        <translation>OÙ</translation>
    </message>
    <message>
        <source>could not list the ports: %1</source>
        <translation>impossible de lister les ports : %1</translation>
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
        <translation>La recherche ne s’est pas terminée en %1 s et a été abandonnée</translation>
    </message>
    <message>
        <source>No process listens on port %1</source>
        <translation>Aucun processus n’écoute sur le port %1</translation>
    </message>
    <message>
        <source>Its process cannot be found: it does not let its descriptors be read, so nothing was signalled</source>
        <translation>Son processus est introuvable : il ne laisse pas lire ses descripteurs, aucun signal n’a donc été envoyé</translation>
    </message>
    <message>
        <source>%1 was started again by systemd</source>
        <translation>%1 a été redémarré par systemd</translation>
    </message>
    <message>
        <source>Stop the unit to end it for good.</source>
        <translation>Arrêtez l’unité pour la terminer pour de bon.</translation>
    </message>
</context>
<context>
    <name>PortRowView</name>
    <message>
        <source>Not limited to this computer: other devices on your network can reach this port unless a firewall blocks it</source>
        <translation>Pas limité à cet ordinateur : d’autres appareils du réseau peuvent joindre ce port, sauf si un pare-feu le bloque</translation>
    </message>
    <message>
        <source>Reachable from the network</source>
        <translation>Accessible depuis le réseau</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmer</translation>
    </message>
    <message>
        <source>%1 container</source>
        <translation>Conteneur %1</translation>
    </message>
    <message>
        <source> · PID %1</source>
        <translation> · PID %1</translation>
    </message>
    <message>
        <source>Open %1 on port %2</source>
        <translation>Ouvrir %1 sur le port %2</translation>
    </message>
    <message>
        <source>Copy URL for %1 on port %2</source>
        <translation>Copier l’URL de %1 sur le port %2</translation>
    </message>
    <message>
        <source>Stop container %1 (click again to confirm)</source>
        <translation>Arrêter le conteneur %1 (cliquer à nouveau pour confirmer)</translation>
    </message>
    <message>
        <source>Down %1 (click again to confirm; right-click for the whole project)</source>
        <translation>Descendre %1 (cliquer à nouveau pour confirmer ; clic droit pour tout le projet)</translation>
    </message>
    <message>
        <source>Confirm stop</source>
        <translation>Confirmer l’arrêt</translation>
    </message>
    <message>
        <source>Confirm down</source>
        <translation>Confirmer la descente</translation>
    </message>
    <message>
        <source>Kill %1 on port %2</source>
        <translation>Tuer %1 sur le port %2</translation>
    </message>
    <message>
        <source>Kill process (click again to confirm, Alt for force kill)</source>
        <translation>Tuer le processus (cliquer à nouveau pour confirmer, Alt pour forcer)</translation>
    </message>
    <message>
        <source>Confirm kill</source>
        <translation>Confirmer l’arrêt du processus</translation>
    </message>
    <message>
        <source>Copied %1</source>
        <translation>%1 copié</translation>
    </message>
    <message>
        <source>Ended %1</source>
        <translation>%1 terminé</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <comment>a failure announced: the row&apos;s name, what went wrong</comment>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>%1. %2</source>
        <comment>a row&apos;s failure line, then its description</comment>
        <translation>%1. %2</translation>
    </message>
    <message>
        <source>Stop %1</source>
        <translation>Arrêter %1</translation>
    </message>
    <message>
        <source>Stop the systemd unit (click again to confirm, Alt to kill its process)</source>
        <translation>Arrêter l’unité systemd (cliquer à nouveau pour confirmer, Alt pour tuer son processus)</translation>
    </message>
    <message>
        <source>Stop</source>
        <comment>a systemd unit&apos;s control</comment>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Stopped %1</source>
        <translation>%1 arrêté</translation>
    </message>
</context>
<context>
    <name>PortWait</name>
    <message numerus="yes">
        <source>port %1 is still in use after %n second(s)</source>
        <translation>
            <numerusform>le port %1 est encore occupé après %n seconde</numerusform>
            <numerusform>le port %1 est encore occupé après %n secondes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>nothing listens on port %1 after %n second(s)</source>
        <translation>
            <numerusform>rien n’écoute sur le port %1 après %n seconde</numerusform>
            <numerusform>rien n’écoute sur le port %1 après %n secondes</numerusform>
        </translation>
    </message>
    <message>
        <source>could not read the listening sockets: %1</source>
        <translation>impossible de lire les sockets en écoute : %1</translation>
    </message>
</context>
<context>
    <name>ProductionMonitor</name>
    <message>
        <source>Could not open</source>
        <translation>Ouverture impossible</translation>
    </message>
</context>
<context>
    <name>RefreshButton</name>
    <message>
        <source>Refresh now</source>
        <translation>Actualiser maintenant</translation>
    </message>
</context>
<context>
    <name>RowMenu</name>
    <message numerus="yes">
        <source>Down project %1 (%n container(s))</source>
        <translation>
            <numerusform>Descendre le projet %1 (%n conteneur)</numerusform>
            <numerusform>Descendre le projet %1 (%n conteneurs)</numerusform>
        </translation>
    </message>
    <message>
        <source>Open %1</source>
        <translation>Ouvrir %1</translation>
    </message>
    <message>
        <source>Copy URL</source>
        <translation>Copier l’URL</translation>
    </message>
    <message>
        <source>Copy PID</source>
        <translation>Copier le PID</translation>
    </message>
    <message>
        <source>Copy host:port</source>
        <translation>Copier hôte:port</translation>
    </message>
    <message>
        <source>Reveal in File Manager</source>
        <translation>Afficher dans le gestionnaire de fichiers</translation>
    </message>
    <message>
        <source>Open Folder %1</source>
        <translation>Ouvrir le dossier %1</translation>
    </message>
    <message>
        <source>Copy Folder Path</source>
        <translation>Copier le chemin du dossier</translation>
    </message>
    <message>
        <source>Hide %1</source>
        <translation>Masquer %1</translation>
    </message>
    <message>
        <source>Kill %1 backend (PID %2)</source>
        <translation>Tuer le backend %1 (PID %2)</translation>
    </message>
    <message>
        <source>Kill %1 backend</source>
        <translation>Tuer le backend %1</translation>
    </message>
    <message>
        <source>Force Kill %1 backend</source>
        <translation>Forcer l’arrêt du backend %1</translation>
    </message>
    <message>
        <source>Kill (SIGTERM)</source>
        <translation>Tuer (SIGTERM)</translation>
    </message>
    <message>
        <source>Force Kill (SIGKILL)</source>
        <translation>Forcer l’arrêt (SIGKILL)</translation>
    </message>
    <message>
        <source>Stop %1</source>
        <translation>Arrêter %1</translation>
    </message>
</context>
<context>
    <name>RowTexts</name>
    <message numerus="yes">
        <source>%n listening port(s)</source>
        <translation>
            <numerusform>%n port à l’écoute</numerusform>
            <numerusform>%n ports à l’écoute</numerusform>
        </translation>
    </message>
    <message>
        <source>container %1</source>
        <translation>conteneur %1</translation>
    </message>
    <message>
        <source>all interfaces</source>
        <translation>toutes les interfaces</translation>
    </message>
    <message>
        <source>Listening on %1 (%2)</source>
        <translation>À l’écoute sur %1 (%2)</translation>
    </message>
    <message>
        <source>Container %1 (%2), port %3</source>
        <translation>Conteneur %1 (%2), port %3</translation>
    </message>
    <message>
        <source>via %1 · PID %2</source>
        <translation>via %1 · PID %2</translation>
    </message>
    <message>
        <source>via the engine&apos;s proxy, opened by %1</source>
        <translation>via le proxy du moteur, ouvert par %1</translation>
    </message>
    <message>
        <source>Forwarded by the engine; no process listens on the port</source>
        <translation>Redirigé par le moteur ; aucun processus n’écoute sur le port</translation>
    </message>
    <message>
        <source>Opened by %1; its process is visible only to an administrator</source>
        <translation>Ouvert par %1 ; son processus n’est visible que pour un administrateur</translation>
    </message>
    <message>
        <source>cgroup %1</source>
        <translation>cgroup %1</translation>
    </message>
    <message>
        <source>in %1</source>
        <comment>the folder a process runs in</comment>
        <translation>dans %1</translation>
    </message>
    <message>
        <source>%1 · PID %2</source>
        <comment>user and process number</comment>
        <translation>%1 · PID %2</translation>
    </message>
    <message>
        <source>Started %1</source>
        <translation>Démarré le %1</translation>
    </message>
    <message>
        <source>Port %1 is held by another user&apos;s service</source>
        <translation>Le port %1 est tenu par le service d’un autre utilisateur</translation>
    </message>
    <message>
        <source>%1, opened by %2, shows when system ports are shown.</source>
        <translation>%1, ouvert par %2, apparaît quand les ports système sont affichés.</translation>
    </message>
    <message>
        <source>Port %1 is held by other users&apos; services</source>
        <translation>Le port %1 est tenu par des services d’autres utilisateurs</translation>
    </message>
    <message>
        <source>Ports %1 are held by other users&apos; services</source>
        <translation>Les ports %1 sont tenus par des services d’autres utilisateurs</translation>
    </message>
    <message>
        <source>They show when system ports are shown.</source>
        <translation>Ils apparaissent quand les ports système sont affichés.</translation>
    </message>
    <message>
        <source>Open %1</source>
        <translation>Ouvrir %1</translation>
    </message>
    <message>
        <source>No app opens %1:// links. Click to copy %2</source>
        <translation>Aucune application n’ouvre les liens %1://. Cliquer pour copier %2</translation>
    </message>
    <message>
        <source>Stop</source>
        <comment>a container control</comment>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Down</source>
        <comment>a container control: take a compose service down</comment>
        <translation>Descendre</translation>
    </message>
    <message>
        <source>Stopped %1</source>
        <translation>%1 arrêté</translation>
    </message>
    <message>
        <source>Took down %1</source>
        <translation>%1 descendu</translation>
    </message>
    <message>
        <source>Took down project %1</source>
        <translation>Projet %1 descendu</translation>
    </message>
    <message>
        <source>PID %1</source>
        <translation>PID %1</translation>
    </message>
    <message>
        <source>reachable from the network</source>
        <translation>accessible depuis le réseau</translation>
    </message>
    <message>
        <source>, </source>
        <comment>between the parts of a row&apos;s spoken name</comment>
        <translation>, </translation>
    </message>
    <message>
        <source>Press again to stop %1</source>
        <translation>Appuyez à nouveau pour arrêter %1</translation>
    </message>
    <message>
        <source>Press again to take down %1</source>
        <translation>Appuyez à nouveau pour descendre %1</translation>
    </message>
    <message>
        <source>Press again to force kill the container engine&apos;s forwarder, PID %1</source>
        <translation>Appuyez à nouveau pour forcer l’arrêt du relais du moteur de conteneurs, PID %1</translation>
    </message>
    <message>
        <source>Press again to force kill the container engine&apos;s forwarder</source>
        <translation>Appuyez à nouveau pour forcer l’arrêt du relais du moteur de conteneurs</translation>
    </message>
    <message>
        <source>Press again to force kill %1</source>
        <translation>Appuyez à nouveau pour forcer l’arrêt de %1</translation>
    </message>
    <message>
        <source>Press again to kill %1</source>
        <translation>Appuyez à nouveau pour tuer %1</translation>
    </message>
    <message>
        <source>Stop %1</source>
        <translation>Arrêter %1</translation>
    </message>
    <message>
        <source>Down %1</source>
        <translation>Descendre %1</translation>
    </message>
    <message>
        <source>Still running. Press Ctrl+Shift+Backspace to force kill</source>
        <translation>Toujours actif. Ctrl+Maj+Retour arrière pour forcer l’arrêt</translation>
    </message>
    <message>
        <source>Opened by you; its process does not let its descriptors be read</source>
        <translation>Ouvert par vous ; son processus ne laisse pas lire ses descripteurs</translation>
    </message>
    <message>
        <source>As the engine last listed it; its latest answer failed: %1</source>
        <translation>Tel que le moteur l’a listé en dernier ; sa dernière réponse a échoué : %1</translation>
    </message>
    <message>
        <source>Your systemd unit %1</source>
        <translation>Votre unité systemd %1</translation>
    </message>
    <message>
        <source>systemd unit %1</source>
        <translation>Unité systemd %1</translation>
    </message>
    <message>
        <source>Started again by systemd after a kill: stop the unit to end it</source>
        <translation>Redémarré par systemd après un arrêt forcé : arrêtez l’unité pour la terminer</translation>
    </message>
</context>
<context>
    <name>ScanError</name>
    <message>
        <source>lsof failed: %1</source>
        <translation>échec de lsof : %1</translation>
    </message>
    <message>
        <source>socket scan failed: %1</source>
        <translation>échec de la recherche des sockets : %1</translation>
    </message>
</context>
<context>
    <name>SettingsMenu</name>
    <message>
        <source>Launch at Login</source>
        <translation>Lancer à la connexion</translation>
    </message>
    <message>
        <source>Notify on new ports</source>
        <translation>Notifier les nouveaux ports</translation>
    </message>
    <message>
        <source>Show system ports</source>
        <translation>Afficher les ports système</translation>
    </message>
    <message>
        <source>Hide system services</source>
        <translation>Masquer les services système</translation>
    </message>
    <message>
        <source>Hidden Processes (%1)</source>
        <translation>Processus masqués (%1)</translation>
    </message>
    <message>
        <source>Show %1</source>
        <translation>Afficher %1</translation>
    </message>
    <message>
        <source>Show All</source>
        <translation>Tout afficher</translation>
    </message>
    <message>
        <source>About Tidewell</source>
        <translation>À propos de Tidewell</translation>
    </message>
    <message>
        <source>Show Ports</source>
        <translation>Afficher les ports</translation>
    </message>
    <message>
        <source>Shortcut: none — set one in System Settings › Shortcuts</source>
        <translation>Raccourci : aucun — à définir dans Configuration du système › Raccourcis</translation>
    </message>
    <message>
        <source>Show UDP listeners</source>
        <translation>Afficher les ports UDP</translation>
    </message>
</context>
<context>
    <name>SnapshotMode</name>
    <message>
        <source>no file was named</source>
        <translation>aucun fichier n’a été indiqué</translation>
    </message>
    <message>
        <source>a scale of %1 gives no picture of a size that can be drawn</source>
        <translation>une échelle de %1 ne donne pas d’image d’une taille dessinable</translation>
    </message>
    <message>
        <source>no memory for a picture of %1 × %2 pixels</source>
        <translation>pas assez de mémoire pour une image de %1 × %2 pixels</translation>
    </message>
    <message>
        <source>tidewell: could not write the snapshot: %1</source>
        <translation>tidewell : impossible d’écrire la capture : %1</translation>
    </message>
    <message>
        <source>the picture could not be encoded as PNG</source>
        <translation>l’image n’a pas pu être encodée en PNG</translation>
    </message>
</context>
<context>
    <name>Spinner</name>
    <message>
        <source>In progress</source>
        <translation>En cours</translation>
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
        <translation>%1 ne s’est pas arrêté à temps</translation>
    </message>
    <message>
        <source>Stopping %1 was cancelled</source>
        <translation>L’arrêt de %1 a été annulé</translation>
    </message>
    <message>
        <source>%1 could not stop: a unit it depends on failed</source>
        <translation>%1 n’a pas pu s’arrêter : une unité dont il dépend a échoué</translation>
    </message>
    <message>
        <source>%1 could not stop (%2)</source>
        <translation>%1 n’a pas pu s’arrêter (%2)</translation>
    </message>
    <message>
        <source>systemd refused to stop %1: %2</source>
        <translation>systemd a refusé d’arrêter %1 : %2</translation>
    </message>
    <message>
        <source>systemd cannot be reached to stop %1</source>
        <translation>systemd est injoignable pour arrêter %1</translation>
    </message>
</context>
<context>
    <name>TidewellApp</name>
    <message>
        <source>Tidewell: could not list ports</source>
        <translation>Tidewell : impossible de lister les ports</translation>
    </message>
    <message>
        <source>Tidewell: scanning…</source>
        <translation>Tidewell : recherche…</translation>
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
        <translation>Tidewell vit dans la zone de notification d’une session de bureau, et aucune n’a été trouvée (ni DISPLAY ni WAYLAND_DISPLAY n’est défini).
Sans bureau, il peut lister les ports ou dessiner son panneau dans une image :
  %1 --list
  %1 --snapshot ports.png
</translation>
    </message>
</context>
</TS>
