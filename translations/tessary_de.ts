<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name>AboutTab</name>
    <message>
        <source>About This App</source>
        <translation>Über diese App</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>Datenschutzerklärung</translation>
    </message>
    <message>
        <source>We value your privacy. This app does not collect, store, or share any personal data. All data remains on your device.</source>
        <translation>Ihre Privatsphäre ist uns wichtig. Diese App erhebt, speichert und teilt keine persönlichen Daten. Alle Daten bleiben auf Ihrem Gerät.</translation>
    </message>
    <message>
        <source>Acknowledgments</source>
        <translation>Danksagungen</translation>
    </message>
    <message>
        <source>This app is made possible thanks to the following open-source dependencies:</source>
        <translation>Diese App wird durch die folgenden Open-Source-Komponenten möglich:</translation>
    </message>
</context>
<context>
    <name>AddRecordSheet</name>
    <message>
        <source>Add Person</source>
        <translation>Person hinzufügen</translation>
    </message>
    <message>
        <source>Add Organization</source>
        <translation>Organisation hinzufügen</translation>
    </message>
    <message>
        <source>Add Note</source>
        <translation>Notiz hinzufügen</translation>
    </message>
    <message>
        <source>Add Meeting</source>
        <translation>Besprechung hinzufügen</translation>
    </message>
    <message>
        <source>Add Task</source>
        <translation>Aufgabe hinzufügen</translation>
    </message>
    <message>
        <source>Add Project</source>
        <translation>Projekt hinzufügen</translation>
    </message>
    <message>
        <source>Add a record</source>
        <translation>Eintrag hinzufügen</translation>
    </message>
</context>
<context>
    <name>AppConfigDialog</name>
    <message>
        <source>App Configuration</source>
        <translation>App-Einstellungen</translation>
    </message>
    <message>
        <source>Close (Esc)</source>
        <translation>Schließen (Esc)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Record Sets</source>
        <translation>Eintragssammlungen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
</context>
<context>
    <name>AttachmentsModel</name>
    <message>
        <source>%1 (folder)</source>
        <translation>%1 (Ordner)</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Aktionen</translation>
    </message>
</context>
<context>
    <name>AttachmentsView</name>
    <message>
        <source>Attachments</source>
        <translation>Anhänge</translation>
    </message>
    <message>
        <source>Attachments (Drag and Drop)</source>
        <translation>Anhänge (per Drag &amp; Drop)</translation>
    </message>
    <message>
        <source>Copying &quot;%1&quot;</source>
        <translation>„%1“ wird kopiert</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not attached: %2.</source>
        <translation>„%1“ wurde nicht angehängt: %2.</translation>
    </message>
    <message>
        <source>Error opening file: &quot;%1&quot; is not in the attachments folder</source>
        <translation>Fehler beim Öffnen der Datei: „%1“ liegt nicht im Anhangsordner</translation>
    </message>
    <message>
        <source>Error opening file: no application opened %1</source>
        <translation>Fehler beim Öffnen der Datei: Keine Anwendung hat %1 geöffnet</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be deleted: %2.</source>
        <translation>„%1“ konnte nicht gelöscht werden: %2.</translation>
    </message>
    <message>
        <source>Add files…</source>
        <translation>Dateien hinzufügen…</translation>
    </message>
    <message>
        <source>Add files</source>
        <translation>Dateien hinzufügen</translation>
    </message>
</context>
<context>
    <name>AttendeeList</name>
    <message>
        <source>Attendees</source>
        <translation>Teilnehmende</translation>
    </message>
</context>
<context>
    <name>CardParts</name>
    <message>
        <source>Add a description</source>
        <translation>Beschreibung hinzufügen</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Show all (%1)</source>
        <translation>Alle anzeigen (%1)</translation>
    </message>
</context>
<context>
    <name>Cli</name>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 braucht einen Wert</translation>
    </message>
    <message>
        <source>Unknown record type &quot;%1&quot;; use one of: %2</source>
        <translation>Unbekannter Eintragstyp „%1“; möglich sind: %2</translation>
    </message>
    <message>
        <source>--limit needs a whole number of 0 or more, not &quot;%1&quot;</source>
        <translation>--limit braucht eine ganze Zahl ab 0, nicht „%1“</translation>
    </message>
    <message>
        <source>Unknown option &quot;%1&quot;</source>
        <translation>Unbekannte Option „%1“</translation>
    </message>
    <message>
        <source>No command given</source>
        <translation>Kein Befehl angegeben</translation>
    </message>
    <message>
        <source>Unknown command &quot;%1&quot;</source>
        <translation>Unbekannter Befehl „%1“</translation>
    </message>
    <message>
        <source>Missing arguments for %1; usage: tessary-cli %2</source>
        <translation>Zu wenige Argumente für %1; Aufruf: tessary-cli %2</translation>
    </message>
    <message>
        <source>Too many arguments for %1; usage: tessary-cli %2</source>
        <translation>Zu viele Argumente für %1; Aufruf: tessary-cli %2</translation>
    </message>
    <message>
        <source>--inactive only applies to search and find</source>
        <translation>--inactive gilt nur für search und find</translation>
    </message>
    <message>
        <source>--limit only applies to find</source>
        <translation>--limit gilt nur für find</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a date of the form YYYY-MM-DD</source>
        <translation>„%1“ ist kein Datum der Form JJJJ-MM-TT</translation>
    </message>
    <message>
        <source>A person needs a first and a last name: tessary-cli add person FIRST LAST</source>
        <translation>Eine Person braucht einen Vor- und einen Nachnamen: tessary-cli add person VORNAME NACHNAME</translation>
    </message>
    <message>
        <source>A person needs a non-empty first and last name</source>
        <translation>Eine Person braucht einen nicht leeren Vor- und Nachnamen</translation>
    </message>
    <message>
        <source>Too many arguments for add; quote a title with blanks: tessary-cli add %1 &quot;TITLE&quot;</source>
        <translation>Zu viele Argumente für add; setzen Sie einen Titel mit Leerzeichen in Anführungszeichen: tessary-cli add %1 &quot;TITEL&quot;</translation>
    </message>
    <message>
        <source>Several record sets are named &quot;%1&quot;; choose one by its id</source>
        <translation>Mehrere Eintragssammlungen heißen „%1“; wählen Sie eine über ihre ID</translation>
    </message>
    <message>
        <source>No record set named or with id &quot;%1&quot;</source>
        <translation>Keine Eintragssammlung mit dem Namen oder der ID „%1“</translation>
    </message>
    <message>
        <source>The folder %1 of record set &quot;%2&quot; does not exist</source>
        <translation>Der Ordner %1 der Eintragssammlung „%2“ existiert nicht</translation>
    </message>
    <message>
        <source>The index %1 is new; indexing the record files</source>
        <translation>Der Index %1 ist neu; die Eintragsdateien werden indiziert</translation>
    </message>
    <message numerus="yes">
        <source>Indexed %n records from %1 files; skipped %2</source>
        <translation>
            <numerusform>%n Eintrag aus %1 Dateien indiziert; %2 übersprungen</numerusform>
            <numerusform>%n Einträge aus %1 Dateien indiziert; %2 übersprungen</numerusform>
        </translation>
    </message>
    <message>
        <source>; &apos;%1 rebuild-index&apos; makes it anew from the record files</source>
        <translation>; „%1 rebuild-index“ baut ihn aus den Eintragsdateien neu auf</translation>
    </message>
    <message>
        <source>tessary-cli: records indexed before this index kept their words are not found until the index is rebuilt (tessary-cli rebuild-index)</source>
        <translation>tessary-cli: Einträge, die indiziert wurden, bevor dieser Index ihre Wörter speicherte, werden erst nach einem Neuaufbau des Index gefunden (tessary-cli rebuild-index)</translation>
    </message>
    <message>
        <source>No record with the id %1</source>
        <translation>Kein Eintrag mit der ID %1</translation>
    </message>
    <message>
        <source>The record file %1 of record %2 is missing</source>
        <translation>Die Eintragsdatei %1 des Eintrags %2 fehlt</translation>
    </message>
    <message>
        <source>The record file %1 holds no record</source>
        <translation>Die Eintragsdatei %1 enthält keinen Eintrag</translation>
    </message>
    <message>
        <source>Unknown record type &quot;%1&quot;</source>
        <translation>Unbekannter Eintragstyp „%1“</translation>
    </message>
    <message>
        <source>Try &apos;tessary-cli --help&apos; for more information.</source>
        <translation>Weitere Informationen mit „tessary-cli --help“.</translation>
    </message>
    <message>
        <source>the file disappeared during the check</source>
        <translation>die Datei ist während der Prüfung verschwunden</translation>
    </message>
    <message>
        <source>the file is a symbolic link in a loop of links</source>
        <translation>die Datei ist ein symbolischer Link in einer Link-Schleife</translation>
    </message>
    <message>
        <source>the file is a symbolic link to %1, which does not exist</source>
        <translation>die Datei ist ein symbolischer Link auf %1, das nicht existiert</translation>
    </message>
    <message>
        <source>The record set folder %1 does not exist</source>
        <translation>Der Ordner %1 der Eintragssammlung existiert nicht</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 is not valid JSON</source>
        <translation>%1 ist kein gültiges JSON</translation>
    </message>
    <message>
        <source>%1 is not a JSON object</source>
        <translation>%1 ist kein JSON-Objekt</translation>
    </message>
    <message>
        <source>%1: &quot;record_dir&quot; must be a text</source>
        <translation>%1: „record_dir“ muss ein Text sein</translation>
    </message>
    <message>
        <source>the file has no &quot;record&quot; entry</source>
        <translation>die Datei hat keinen Eintrag „record“</translation>
    </message>
    <message>
        <source>the &quot;record&quot; entry is not valid JSON</source>
        <translation>der Eintrag „record“ ist kein gültiges JSON</translation>
    </message>
    <message>
        <source>the &quot;record&quot; entry is not a JSON object</source>
        <translation>der Eintrag „record“ ist kein JSON-Objekt</translation>
    </message>
    <message>
        <source>the record has no &quot;_type&quot; text</source>
        <translation>der Eintrag hat keinen Text „_type“</translation>
    </message>
    <message>
        <source>a %1 record with the id %2 belongs at %3</source>
        <translation>ein Eintrag vom Typ %1 mit der ID %2 gehört nach %3</translation>
    </message>
    <message>
        <source> (the link leads to %1)</source>
        <translation> (der Link führt zu %1)</translation>
    </message>
    <message numerus="yes">
        <source>No problems found in %n record files</source>
        <translation>
            <numerusform>Keine Probleme in %n Eintragsdatei gefunden</numerusform>
            <numerusform>Keine Probleme in %n Eintragsdateien gefunden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n problems in %1 record files</source>
        <translation>
            <numerusform>%n Problem in %1 Eintragsdateien</numerusform>
            <numerusform>%n Probleme in %1 Eintragsdateien</numerusform>
        </translation>
    </message>
    <message>
        <source>sync conflict: another computer&apos;s version of %1, kept beside it and not indexed</source>
        <translation>Sync-Konflikt: die Fassung eines anderen Computers von %1, daneben aufbewahrt und nicht indiziert</translation>
    </message>
    <message>
        <source>Usage: tessary-cli [--profile NAME] [--set ID_OR_NAME] [--json] COMMAND [ARGS]

Reads and writes the record sets of Tessary: the same profile folder,
config.json, index databases and record files as the application.

Options:
  --profile NAME      configuration profile (default: prod)
  --set ID_OR_NAME    record set to use, by id or by name (default: the current one)
  --json              print lists as a JSON array (sets, day, type, search, find, links)
  -h, --help          print this text and exit
  --version           print the version and exit
  --                  take every later argument literally

Commands:
  sets                      list the record sets: id, name and path; &quot;*&quot; marks the current one
  day [YYYY-MM-DD]          active records created on that local day (default: today), newest first
  type TYPE                 active records of a type, oldest first
  search TEXT [--inactive]  records whose title contains TEXT, by title; active ones unless --inactive
  find TEXT [--inactive] [--limit N]
                            records whose words match TEXT anywhere (title, notes, fields, tags),
                            best first, title matches before the others: id TAB type TAB title
                            TAB snippet; the last word is a prefix, &quot;quoted words&quot; a phrase;
                            at most N records (default 50, 0 for all); with --json, objects
                            with id, type, title, snippet and rank (1 for the best)
  show ID                   the record&apos;s stored JSON, exactly as its file holds it
  links ID                  active records linked with ID, in either direction
  add TYPE TITLE            create a record now and print its id
  add person FIRST LAST     create a person now and print its id
  title ID TEXT             give the record the title TEXT and save it (not for people: their
                            title is their names)
  deactivate ID             make the record inactive and save it; it leaves the lists, and
                            search and find show it only with --inactive
  rebuild-index             delete the record set&apos;s index and rebuild it from the record files;
                            progress on standard error, skipped files with their reason
  check                     read every record file without changing any; list each problem as
                            path TAB problem

TYPE is one of: person, note, org, meeting, task, project.
Lists print one record a line: id TAB type TAB title.

Exit status: 0 on success, 1 when the command failed (or check found problems),
2 when the command line was wrong.
</source>
        <translation>Aufruf: tessary-cli [--profile NAME] [--set ID_ODER_NAME] [--json] BEFEHL [ARGUMENTE]

Liest und schreibt die Eintragssammlungen von Tessary: derselbe Profilordner,
dieselbe config.json, dieselben Indexdatenbanken und Eintragsdateien wie die Anwendung.

Optionen:
  --profile NAME      Konfigurationsprofil (Standard: prod)
  --set ID_ODER_NAME  zu verwendende Eintragssammlung, über ID oder Name (Standard: die aktuelle)
  --json              Listen als JSON-Array ausgeben (sets, day, type, search, find, links)
  -h, --help          diesen Text ausgeben und beenden
  --version           die Version ausgeben und beenden
  --                  alle folgenden Argumente wörtlich nehmen

Befehle:
  sets                      die Eintragssammlungen auflisten: ID, Name und Pfad; „*“ markiert die aktuelle
  day [JJJJ-MM-TT]          aktive Einträge, die an diesem lokalen Tag angelegt wurden (Standard: heute),
                            die neuesten zuerst
  type TYP                  aktive Einträge eines Typs, die ältesten zuerst
  search TEXT [--inactive]  Einträge, deren Titel TEXT enthält, nach Titel; nur aktive, außer mit
                            --inactive
  find TEXT [--inactive] [--limit N]
                            Einträge, deren Wörter irgendwo zu TEXT passen (Titel, Notizen, Felder, Tags),
                            die besten zuerst, Treffer im Titel vor den anderen: ID TAB Typ TAB Titel
                            TAB Auszug; das letzte Wort ist ein Präfix, &quot;Wörter in Anführungszeichen&quot;
                            eine Wortgruppe; höchstens N Einträge (Standard 50, 0 für alle); mit --json
                            Objekte mit id, type, title, snippet und rank (1 für den besten)
  show ID                   das gespeicherte JSON des Eintrags, genau wie seine Datei es enthält
  links ID                  aktive Einträge, die mit ID verknüpft sind, in beiden Richtungen
  add TYP TITEL             jetzt einen Eintrag anlegen und seine ID ausgeben
  add person VORNAME NACHNAME
                            jetzt eine Person anlegen und ihre ID ausgeben
  title ID TEXT             dem Eintrag den Titel TEXT geben und ihn speichern (nicht für Personen:
                            ihr Titel sind ihre Namen)
  deactivate ID             den Eintrag inaktiv machen und speichern; er verschwindet aus den Listen,
                            und search und find zeigen ihn nur mit --inactive
  rebuild-index             den Index der Eintragssammlung löschen und aus den Eintragsdateien neu
                            aufbauen; Fortschritt auf der Standardfehlerausgabe, übersprungene Dateien
                            mit ihrem Grund
  check                     jede Eintragsdatei lesen, ohne eine zu ändern; jedes Problem als
                            Pfad TAB Problem auflisten

TYP ist einer von: person, note, org, meeting, task, project.
Listen geben einen Eintrag je Zeile aus: ID TAB Typ TAB Titel.

Rückgabewert: 0 bei Erfolg, 1 wenn der Befehl fehlschlug (oder check Probleme fand),
2 wenn die Befehlszeile falsch war.
</translation>
    </message>
    <message>
        <source>%1 is a person, whose title is the first and last name</source>
        <translation>%1 ist eine Person, deren Titel aus Vor- und Nachname besteht</translation>
    </message>
    <message>
        <source>--format, --type, --from and --to only apply to export</source>
        <translation>--format, --type, --from und --to gelten nur für export</translation>
    </message>
    <message>
        <source>export needs --format md, vcf or ics</source>
        <translation>export braucht --format md, vcf oder ics</translation>
    </message>
    <message>
        <source>Unknown export format &quot;%1&quot;; use md, vcf or ics</source>
        <translation>Unbekanntes Exportformat „%1“; verwenden Sie md, vcf oder ics</translation>
    </message>
    <message>
        <source>The %1 format takes %2, not %3</source>
        <translation>Das Format %1 nimmt %2, nicht %3</translation>
    </message>
    <message>
        <source>--from %1 is after --to %2</source>
        <translation>--from %1 liegt nach --to %2</translation>
    </message>
    <message>
        <source>
Export:
  export --format md|vcf|ics [--type TYPE] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--inactive] OUT
                            write the active records (all with --inactive) created in the
                            days given: md, one Markdown file a record in OUT/TYPE beside its
                            attached files; vcf, the people as vCard 4.0 in OUT/people.vcf;
                            ics, the tasks and meetings as iCalendar in OUT/calendar.ics (OUT
                            may name the .vcf or .ics file itself); progress on standard error

Importing:
  import FILE               read people from a vCard file (.vcf, versions 3.0 and 4.0) or
                            meetings and tasks from an iCalendar file (.ics) into the record
                            set; an item imported before (the same UID) is updated, not
                            repeated; each item that fails is named with its line, and the
                            exit status is then 1
</source>
        <translation>
Exportieren:
  export --format md|vcf|ics [--type TYP] [--from JJJJ-MM-TT] [--to JJJJ-MM-TT] [--inactive] AUS
                            schreibt die aktiven Datensätze (mit --inactive alle), die an den
                            angegebenen Tagen erstellt wurden: md, eine Markdown-Datei je Datensatz
                            in AUS/TYP neben ihren angehängten Dateien; vcf, die Personen als
                            vCard 4.0 in AUS/people.vcf; ics, die Aufgaben und Besprechungen als
                            iCalendar in AUS/calendar.ics (AUS darf die .vcf- oder .ics-Datei
                            selbst nennen); Fortschritt auf der Standardfehlerausgabe

Importieren:
  import DATEI               liest Personen aus einer vCard-Datei (.vcf, Versionen 3.0 und 4.0)
                            oder Besprechungen und Aufgaben aus einer iCalendar-Datei (.ics) in
                            den Datensatzbestand; ein schon importierter Eintrag (dieselbe UID)
                            wird aktualisiert, nicht wiederholt; jeder fehlgeschlagene Eintrag
                            wird mit seiner Zeile genannt, und der Rückgabewert ist dann 1
</translation>
    </message>
    <message>
        <source>There is no file %1</source>
        <translation>Es gibt keine Datei %1</translation>
    </message>
    <message>
        <source>Created %1 records, updated %2; %3 items failed</source>
        <translation>%1 Datensätze erstellt, %2 aktualisiert; %3 Einträge fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>ColorPopup</name>
    <message>
        <source>Colour %1</source>
        <translation>Farbe %1</translation>
    </message>
    <message>
        <source>No colour</source>
        <translation>Keine Farbe</translation>
    </message>
    <message>
        <source>More…</source>
        <translation>Mehr…</translation>
    </message>
</context>
<context>
    <name>CompletableListFrame</name>
    <message>
        <source>Completed</source>
        <translation>Erledigt</translation>
    </message>
    <message>
        <source>Show completed</source>
        <translation>Erledigte anzeigen</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>No tasks of their own: a project&apos;s or a meeting&apos;s tasks are listed there. Press + to add a task.</source>
        <translation>Keine eigenständigen Aufgaben: Die Aufgaben eines Projekts oder einer Besprechung stehen dort. Drücken Sie +, um eine Aufgabe hinzuzufügen.</translation>
    </message>
    <message>
        <source>No open tasks. Press + to add one, or tick Completed to see the finished ones.</source>
        <translation>Keine offenen Aufgaben. Drücken Sie +, um eine hinzuzufügen, oder kreuzen Sie Erledigt an, um die erledigten zu sehen.</translation>
    </message>
    <message>
        <source>No projects. Press + to add one.</source>
        <translation>Keine Projekte. Drücken Sie +, um eines hinzuzufügen.</translation>
    </message>
    <message>
        <source>No open projects. Press + to add one, or tick Completed to see the finished ones.</source>
        <translation>Keine offenen Projekte. Drücken Sie +, um eines hinzuzufügen, oder kreuzen Sie Erledigt an, um die erledigten zu sehen.</translation>
    </message>
</context>
<context>
    <name>CreateRecordDialog</name>
    <message>
        <source>Create Note</source>
        <translation>Notiz anlegen</translation>
    </message>
    <message>
        <source>Create Organization</source>
        <translation>Organisation anlegen</translation>
    </message>
    <message>
        <source>Create Person</source>
        <translation>Person anlegen</translation>
    </message>
    <message>
        <source>Create Meeting</source>
        <translation>Besprechung anlegen</translation>
    </message>
    <message>
        <source>Create Task</source>
        <translation>Aufgabe anlegen</translation>
    </message>
    <message>
        <source>Unknown record type</source>
        <translation>Unbekannter Eintragstyp</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>DatePicker</name>
    <message>
        <source>Previous month</source>
        <translation>Vorheriger Monat</translation>
    </message>
    <message>
        <source>Next month</source>
        <translation>Nächster Monat</translation>
    </message>
</context>
<context>
    <name>DetailsTab</name>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>Erledigt</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Priorität</translation>
    </message>
    <message>
        <source>Choose a date</source>
        <translation>Datum wählen</translation>
    </message>
    <message>
        <source>Due Date</source>
        <translation>Fälligkeitsdatum</translation>
    </message>
    <message>
        <source>Estimated Duration (Days)</source>
        <translation>Geschätzte Dauer (Tage)</translation>
    </message>
    <message>
        <source>Owner</source>
        <translation>Verantwortlich</translation>
    </message>
    <message>
        <source>No owner selected</source>
        <translation>Niemand ausgewählt</translation>
    </message>
    <message>
        <source>Choose an owner</source>
        <translation>Verantwortliche Person wählen</translation>
    </message>
    <message>
        <source>Remove owner</source>
        <translation>Verantwortliche Person entfernen</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Add a description</source>
        <translation>Beschreibung hinzufügen</translation>
    </message>
    <message>
        <source>Completed on: </source>
        <translation>Erledigt am: </translation>
    </message>
</context>
<context>
    <name>DragAndDropImage</name>
    <message>
        <source>Drop a picture file here</source>
        <translation>Bilddatei hier ablegen</translation>
    </message>
    <message>
        <source>Could not read the picture %1: %2</source>
        <translation>Das Bild %1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>The picture %1 is too large: %2 MB, at most %3 MB</source>
        <translation>Das Bild %1 ist zu groß: %2 MB, höchstens %3 MB</translation>
    </message>
    <message>
        <source>The picture %1 is too large: more than %2 MB</source>
        <translation>Das Bild %1 ist zu groß: mehr als %2 MB</translation>
    </message>
    <message>
        <source>The picture %1 is empty</source>
        <translation>Das Bild %1 ist leer</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Drop a picture file here, or press Return to choose one</source>
        <translation>Legen Sie hier eine Bilddatei ab, oder drücken Sie die Eingabetaste, um eine auszuwählen</translation>
    </message>
    <message>
        <source>Choose picture</source>
        <translation>Bild auswählen</translation>
    </message>
    <message>
        <source>Pictures (%1)</source>
        <translation>Bilder (%1)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Choose picture…</source>
        <translation>Bild auswählen…</translation>
    </message>
</context>
<context>
    <name>EditorTextEdit</name>
    <message>
        <source>
Ctrl+click to open the link</source>
        <translation>
Strg+Klick öffnet den Link</translation>
    </message>
</context>
<context>
    <name>EditorToolbar</name>
    <message>
        <source>Bold</source>
        <translation>Fett</translation>
    </message>
    <message>
        <source>Italic</source>
        <translation>Kursiv</translation>
    </message>
    <message>
        <source>Underline</source>
        <translation>Unterstrichen</translation>
    </message>
    <message>
        <source>Strike-through</source>
        <translation>Durchgestrichen</translation>
    </message>
    <message>
        <source>Inline code</source>
        <translation>Inline-Code</translation>
    </message>
    <message>
        <source>Subscript</source>
        <translation>Tiefgestellt</translation>
    </message>
    <message>
        <source>Superscript</source>
        <translation>Hochgestellt</translation>
    </message>
    <message>
        <source>Text colour</source>
        <translation>Textfarbe</translation>
    </message>
    <message>
        <source>Background colour</source>
        <translation>Hintergrundfarbe</translation>
    </message>
    <message>
        <source>Clear formatting</source>
        <translation>Formatierung entfernen</translation>
    </message>
    <message>
        <source>Heading style</source>
        <translation>Überschriftenstil</translation>
    </message>
    <message>
        <source>Numbered list</source>
        <translation>Nummerierte Liste</translation>
    </message>
    <message>
        <source>Bullet list</source>
        <translation>Aufzählung</translation>
    </message>
    <message>
        <source>Check list</source>
        <translation>Checkliste</translation>
    </message>
    <message>
        <source>Code block</source>
        <translation>Codeblock</translation>
    </message>
    <message>
        <source>Quote</source>
        <translation>Zitat</translation>
    </message>
    <message>
        <source>Increase indent</source>
        <translation>Einzug vergrößern</translation>
    </message>
    <message>
        <source>Decrease indent</source>
        <translation>Einzug verkleinern</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>Search in the text</source>
        <translation>Im Text suchen</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Heading 1</source>
        <translation>Überschrift 1</translation>
    </message>
    <message>
        <source>Heading 2</source>
        <translation>Überschrift 2</translation>
    </message>
    <message>
        <source>Heading 3</source>
        <translation>Überschrift 3</translation>
    </message>
</context>
<context>
    <name>ErrorBanner</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Close the error</source>
        <translation>Fehlermeldung schließen</translation>
    </message>
</context>
<context>
    <name>ExportPanel</name>
    <message>
        <source>Export…</source>
        <translation>Exportieren…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Markdown, one file a record (.md)</source>
        <translation>Markdown, eine Datei je Datensatz (.md)</translation>
    </message>
    <message>
        <source>vCard, the people (.vcf)</source>
        <translation>vCard, die Personen (.vcf)</translation>
    </message>
    <message>
        <source>iCalendar, tasks and meetings (.ics)</source>
        <translation>iCalendar, Aufgaben und Besprechungen (.ics)</translation>
    </message>
    <message>
        <source>Choose the folder to export into</source>
        <translation>Wählen Sie den Ordner, in den exportiert wird</translation>
    </message>
    <message>
        <source>Could not export to %1: %2</source>
        <translation>Export nach %1 nicht möglich: %2</translation>
    </message>
    <message numerus="yes">
        <source>Export cancelled after %n records</source>
        <translation>
            <numerusform>Export nach %n Datensatz abgebrochen</numerusform>
            <numerusform>Export nach %n Datensätzen abgebrochen</numerusform>
        </translation>
    </message>
    <message>
        <source>Could not export record %1: %2</source>
        <translation>Datensatz %1 konnte nicht exportiert werden: %2</translation>
    </message>
    <message numerus="yes">
        <source>Exported %n records to %1</source>
        <translation>
            <numerusform>%n Datensatz nach %1 exportiert</numerusform>
            <numerusform>%n Datensätze nach %1 exportiert</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FindBar</name>
    <message>
        <source>Search in the text</source>
        <translation>Im Text suchen</translation>
    </message>
    <message>
        <source>Previous match (Shift+Return)</source>
        <translation>Vorheriger Treffer (Umschalt+Eingabe)</translation>
    </message>
    <message>
        <source>Next match (Return)</source>
        <translation>Nächster Treffer (Eingabe)</translation>
    </message>
    <message>
        <source>Close the search (Escape)</source>
        <translation>Suche schließen (Esc)</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>Keine Treffer</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>%1 found</source>
        <translation>%1 gefunden</translation>
    </message>
</context>
<context>
    <name>GeneralTab</name>
    <message>
        <source>blue</source>
        <translation>blau</translation>
    </message>
    <message>
        <source>green</source>
        <translation>grün</translation>
    </message>
    <message>
        <source>red</source>
        <translation>rot</translation>
    </message>
    <message>
        <source>purple</source>
        <translation>lila</translation>
    </message>
    <message>
        <source>dark</source>
        <translation>dunkel</translation>
    </message>
    <message>
        <source>Select Theme</source>
        <translation>Farbschema wählen</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>Importieren…</translation>
    </message>
    <message>
        <source>Import people from a vCard file, meetings and tasks from an iCalendar file</source>
        <translation>Personen aus einer vCard-Datei, Besprechungen und Aufgaben aus einer iCalendar-Datei importieren</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <source>vCard and iCalendar files (*.vcf *.vcard *.ics *.ical);;All files (*)</source>
        <translation>vCard- und iCalendar-Dateien (*.vcf *.vcard *.ics *.ical);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Build Index</source>
        <translation>Index aufbauen</translation>
    </message>
    <message>
        <source>Index building started!</source>
        <translation>Indexaufbau gestartet!</translation>
    </message>
</context>
<context>
    <name>Import</name>
    <message>
        <source>Line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
</context>
<context>
    <name>ImportJob</name>
    <message>
        <source>Imported %1: %2 records created, %3 updated</source>
        <translation>%1 importiert: %2 Einträge angelegt, %3 aktualisiert</translation>
    </message>
    <message numerus="yes">
        <source>; %n items failed</source>
        <translation>
            <numerusform>; %n Element fehlgeschlagen</numerusform>
            <numerusform>; %n Elemente fehlgeschlagen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>IndexRebuild</name>
    <message>
        <source>Index building failed: </source>
        <translation>Indexaufbau fehlgeschlagen: </translation>
    </message>
    <message numerus="yes">
        <source>Index built: %n records indexed, %1 files skipped</source>
        <translation>
            <numerusform>Index aufgebaut: %n Eintrag indiziert, %1 Dateien übersprungen</numerusform>
            <numerusform>Index aufgebaut: %n Einträge indiziert, %1 Dateien übersprungen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>JournalFrame</name>
    <message>
        <source>Journal</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>Previous day (Alt+Left)</source>
        <translation>Vorheriger Tag (Alt+Links)</translation>
    </message>
    <message>
        <source>Show today (Alt+Home)</source>
        <translation>Heute anzeigen (Alt+Pos1)</translation>
    </message>
    <message>
        <source>Next day (Alt+Right)</source>
        <translation>Nächster Tag (Alt+Rechts)</translation>
    </message>
    <message>
        <source>Go to a date (Ctrl+G)</source>
        <translation>Zu einem Datum springen (Strg+G)</translation>
    </message>
    <message>
        <source>Previous day</source>
        <translation>Vorheriger Tag</translation>
    </message>
    <message>
        <source>Next day</source>
        <translation>Nächster Tag</translation>
    </message>
    <message>
        <source>Go to a date</source>
        <translation>Zu einem Datum springen</translation>
    </message>
    <message>
        <source>Day shown</source>
        <translation>Angezeigter Tag</translation>
    </message>
    <message>
        <source>Click to show today</source>
        <translation>Klicken, um heute anzuzeigen</translation>
    </message>
    <message>
        <source>Add a record</source>
        <translation>Eintrag hinzufügen</translation>
    </message>
    <message>
        <source>Nothing recorded on this day. Press + to add a record.</source>
        <translation>An diesem Tag wurde nichts eingetragen. Mit + fügen Sie einen Eintrag hinzu.</translation>
    </message>
</context>
<context>
    <name>LetterGroupFrame</name>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
</context>
<context>
    <name>LinkSheet</name>
    <message>
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>Leave the address empty to remove the link.</source>
        <translation>Lassen Sie die Adresse leer, um den Link zu entfernen.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>LinkedRecordList</name>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
</context>
<context>
    <name>LinkedRecordRow</name>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>LinkedRecordsDialog</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>LinksModel</name>
    <message>
        <source>Attendee</source>
        <translation>Teilnehmer</translation>
    </message>
    <message>
        <source>Member</source>
        <translation>Mitglied</translation>
    </message>
    <message>
        <source>Manager</source>
        <translation>Vorgesetzte(r)</translation>
    </message>
    <message>
        <source>Parent Org</source>
        <translation>Übergeordnete Org.</translation>
    </message>
    <message>
        <source>Owner</source>
        <translation>Verantwortlich</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Projekt</translation>
    </message>
    <message>
        <source>ProjectTask</source>
        <translation>Projektaufgabe</translation>
    </message>
    <message>
        <source>MeetingTask</source>
        <translation>Besprechungsaufgabe</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>Delete link</source>
        <translation>Link löschen</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Angelegt</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Aktionen</translation>
    </message>
    <message>
        <source>Links here as %1</source>
        <translation>Verknüpft hierher als %1</translation>
    </message>
</context>
<context>
    <name>LinksView</name>
    <message>
        <source>Links</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Add link</source>
        <translation>Link hinzufügen</translation>
    </message>
    <message>
        <source>The link to &quot;%1&quot; is kept once this person has a first and a last name.</source>
        <translation>Der Link zu „%1“ wird gespeichert, sobald diese Person einen Vor- und einen Nachnamen hat.</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Tessary is already running on the profile at %1, but does not answer</source>
        <translation>Tessary läuft bereits mit dem Profil unter %1, antwortet aber nicht</translation>
    </message>
    <message>
        <source>Cannot open the record set &quot;%1&quot; at %2: %3</source>
        <translation>Die Eintragssammlung „%1“ unter %2 kann nicht geöffnet werden: %3</translation>
    </message>
    <message>
        <source>The folder %1 of record set &quot;%2&quot; does not exist</source>
        <translation>Der Ordner %1 der Eintragssammlung „%2“ existiert nicht</translation>
    </message>
</context>
<context>
    <name>MainScreen</name>
    <message>
        <source>Journal</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suche</translation>
    </message>
    <message>
        <source>People</source>
        <translation>Personen</translation>
    </message>
    <message>
        <source>Orgs</source>
        <translation>Orgs</translation>
    </message>
    <message>
        <source>Tasks</source>
        <translation>Aufgaben</translation>
    </message>
    <message>
        <source>Projects</source>
        <translation>Projekte</translation>
    </message>
    <message>
        <source>Settings (Ctrl+,)</source>
        <translation>Einstellungen (Strg+,)</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Record set</source>
        <translation>Eintragssammlung</translation>
    </message>
    <message>
        <source>%1 (Ctrl+%2)</source>
        <translation>%1 (Strg+%2)</translation>
    </message>
    <message>
        <source>%1 (Ctrl+%2); go to a record by its title: Ctrl+P</source>
        <translation>%1 (Strg+%2); zu einem Eintrag nach Titel springen: Strg+P</translation>
    </message>
</context>
<context>
    <name>MeetingTab</name>
    <message>
        <source>Project</source>
        <translation>Projekt</translation>
    </message>
    <message>
        <source>No project linked</source>
        <translation>Kein Projekt verknüpft</translation>
    </message>
    <message>
        <source>Choose the project</source>
        <translation>Projekt wählen</translation>
    </message>
</context>
<context>
    <name>MeetingView</name>
    <message>
        <source>Meeting</source>
        <translation>Besprechung</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>Tasks</source>
        <translation>Aufgaben</translation>
    </message>
    <message>
        <source>Attachments</source>
        <translation>Anhänge</translation>
    </message>
    <message>
        <source>Links</source>
        <translation>Links</translation>
    </message>
</context>
<context>
    <name>MeetingsModel</name>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
</context>
<context>
    <name>MeetingsView</name>
    <message>
        <source>Meetings</source>
        <translation>Besprechungen</translation>
    </message>
    <message>
        <source>No meetings found.</source>
        <translation>Keine Besprechungen gefunden.</translation>
    </message>
</context>
<context>
    <name>MembersList</name>
    <message>
        <source>Members</source>
        <translation>Mitglieder</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Remove the member</source>
        <translation>Mitglied entfernen</translation>
    </message>
</context>
<context>
    <name>MissingFolderSheet</name>
    <message>
        <source>Folder not found</source>
        <translation>Ordner nicht gefunden</translation>
    </message>
    <message>
        <source>The folder of record set &quot;%1&quot; is missing:
%2

Create it as a new, empty folder, or choose the folder where the set&apos;s records are now.</source>
        <translation>Der Ordner der Eintragssammlung „%1“ fehlt:
%2

Legen Sie ihn als neuen, leeren Ordner an oder wählen Sie den Ordner, in dem die Einträge der Sammlung jetzt liegen.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Choose folder…</source>
        <translation>Ordner wählen…</translation>
    </message>
    <message>
        <source>Create folder</source>
        <translation>Ordner anlegen</translation>
    </message>
    <message>
        <source>Choose the folder of &quot;%1&quot;</source>
        <translation>Ordner von „%1“ wählen</translation>
    </message>
</context>
<context>
    <name>ModalSheet</name>
    <message>
        <source>Unknown record type</source>
        <translation>Unbekannter Eintragstyp</translation>
    </message>
</context>
<context>
    <name>NestedTasksTab</name>
    <message>
        <source>Tasks</source>
        <translation>Aufgaben</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
</context>
<context>
    <name>NoteView</name>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>Attachments</source>
        <translation>Anhänge</translation>
    </message>
    <message>
        <source>Links</source>
        <translation>Links</translation>
    </message>
</context>
<context>
    <name>NotesView</name>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
</context>
<context>
    <name>OrgView</name>
    <message>
        <source>Organization</source>
        <translation>Organisation</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>Attachments</source>
        <translation>Anhänge</translation>
    </message>
    <message>
        <source>Links</source>
        <translation>Links</translation>
    </message>
</context>
<context>
    <name>OrganizationTab</name>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Parent Organization</source>
        <translation>Übergeordnete Organisation</translation>
    </message>
    <message>
        <source>Child Organizations</source>
        <translation>Untergeordnete Organisationen</translation>
    </message>
    <message>
        <source>Choose the parent</source>
        <translation>Übergeordnete Organisation wählen</translation>
    </message>
    <message>
        <source>Remove the parent</source>
        <translation>Übergeordnete Organisation entfernen</translation>
    </message>
</context>
<context>
    <name>OrgsFrame</name>
    <message>
        <source>Organizations</source>
        <translation>Organisationen</translation>
    </message>
    <message>
        <source>Add an organization</source>
        <translation>Organisation hinzufügen</translation>
    </message>
    <message>
        <source>No organization&apos;s name starts with a letter of %1. Press + to add one.</source>
        <translation>Kein Organisationsname beginnt mit einem Buchstaben von %1. Drücken Sie +, um eine hinzuzufügen.</translation>
    </message>
</context>
<context>
    <name>PeopleFrame</name>
    <message>
        <source>People</source>
        <translation>Personen</translation>
    </message>
    <message>
        <source>Add a person</source>
        <translation>Person hinzufügen</translation>
    </message>
    <message>
        <source>No one&apos;s name starts with a letter of %1. Press + to add a person.</source>
        <translation>Kein Name beginnt mit einem Buchstaben von %1. Drücken Sie +, um eine Person hinzuzufügen.</translation>
    </message>
</context>
<context>
    <name>PersonForm</name>
    <message>
        <source>Required: the person is saved once both names are filled in</source>
        <translation>Pflichtfeld: Die Person wird gespeichert, sobald beide Namen ausgefüllt sind</translation>
    </message>
    <message>
        <source>First Name</source>
        <translation>Vorname</translation>
    </message>
    <message>
        <source>Middle Name</source>
        <translation>Zweiter Vorname</translation>
    </message>
    <message>
        <source>Last Name</source>
        <translation>Nachname</translation>
    </message>
    <message>
        <source>Work Title</source>
        <translation>Berufsbezeichnung</translation>
    </message>
    <message>
        <source>Open the manager</source>
        <translation>Vorgesetzte Person öffnen</translation>
    </message>
    <message>
        <source>Choose the manager</source>
        <translation>Vorgesetzte Person wählen</translation>
    </message>
    <message>
        <source>Remove the manager</source>
        <translation>Vorgesetzte Person entfernen</translation>
    </message>
    <message>
        <source>Manager</source>
        <translation>Vorgesetzte(r)</translation>
    </message>
    <message>
        <source>Company</source>
        <translation>Firma</translation>
    </message>
    <message>
        <source>Email Address</source>
        <translation>E-Mail-Adresse</translation>
    </message>
    <message>
        <source>Work Phone</source>
        <translation>Telefon (Arbeit)</translation>
    </message>
    <message>
        <source>Mobile Phone</source>
        <translation>Mobiltelefon</translation>
    </message>
    <message>
        <source>Open in the browser</source>
        <translation>Im Browser öffnen</translation>
    </message>
    <message>
        <source>Pick the birthday</source>
        <translation>Geburtstag wählen</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>Birthday</source>
        <translation>Geburtstag</translation>
    </message>
    <message>
        <source>The picture is stored once the person has a first and last name</source>
        <translation>Das Bild wird gespeichert, sobald die Person einen Vor- und Nachnamen hat</translation>
    </message>
    <message>
        <source>Invalid URL</source>
        <translation>Ungültige URL</translation>
    </message>
    <message>
        <source>Could not launch </source>
        <translation>Konnte nicht geöffnet werden: </translation>
    </message>
</context>
<context>
    <name>PersonView</name>
    <message>
        <source>Person</source>
        <translation>Person</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>Meetings</source>
        <translation>Besprechungen</translation>
    </message>
    <message>
        <source>Attachments</source>
        <translation>Anhänge</translation>
    </message>
    <message>
        <source>Links</source>
        <translation>Links</translation>
    </message>
</context>
<context>
    <name>ProjectDetailsView</name>
    <message>
        <source>Members</source>
        <translation>Mitglieder</translation>
    </message>
</context>
<context>
    <name>ProjectFrame</name>
    <message>
        <source>Projects</source>
        <translation>Projekte</translation>
    </message>
    <message>
        <source>Add a project</source>
        <translation>Projekt hinzufügen</translation>
    </message>
</context>
<context>
    <name>ProjectMeetingsTab</name>
    <message>
        <source>Meetings</source>
        <translation>Besprechungen</translation>
    </message>
    <message>
        <source>No meetings linked to this project.</source>
        <translation>Mit diesem Projekt sind keine Besprechungen verknüpft.</translation>
    </message>
</context>
<context>
    <name>ProjectView</name>
    <message>
        <source>Project</source>
        <translation>Projekt</translation>
    </message>
    <message>
        <source>Tasks</source>
        <translation>Aufgaben</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>Meetings</source>
        <translation>Besprechungen</translation>
    </message>
    <message>
        <source>Attachments</source>
        <translation>Anhänge</translation>
    </message>
    <message>
        <source>Links</source>
        <translation>Links</translation>
    </message>
</context>
<context>
    <name>QuickSwitcher</name>
    <message>
        <source>Go to a record by its title</source>
        <translation>Zu einem Eintrag nach Titel springen</translation>
    </message>
</context>
<context>
    <name>RecordInfo</name>
    <message>
        <source>Record Info</source>
        <translation>Eintragsinfo</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Aktiv</translation>
    </message>
    <message>
        <source>Record ID: </source>
        <translation>Eintrags-ID: </translation>
    </message>
    <message>
        <source>Date Created: </source>
        <translation>Angelegt am: </translation>
    </message>
    <message>
        <source>Outbound Links:</source>
        <translation>Ausgehende Links:</translation>
    </message>
    <message>
        <source>Outbound Links</source>
        <translation>Ausgehende Links</translation>
    </message>
    <message>
        <source>Last Updated: </source>
        <translation>Zuletzt geändert: </translation>
    </message>
    <message>
        <source>No links found.</source>
        <translation>Keine Links gefunden.</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>Error: unknown failure</source>
        <translation>Fehler: unbekannte Störung</translation>
    </message>
</context>
<context>
    <name>RecordListView</name>
    <message>
        <source>Records</source>
        <translation>Datensätze</translation>
    </message>
</context>
<context>
    <name>RecordSetDialog</name>
    <message>
        <source>Record Set</source>
        <translation>Eintragssammlung</translation>
    </message>
    <message>
        <source>Select Record Set</source>
        <translation>Eintragssammlung wählen</translation>
    </message>
    <message>
        <source>Record set</source>
        <translation>Eintragssammlung</translation>
    </message>
</context>
<context>
    <name>RecordSetTab</name>
    <message>
        <source>Select Record Set</source>
        <translation>Eintragssammlung wählen</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>Choose a directory</source>
        <translation>Verzeichnis wählen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Create New</source>
        <translation>Neu anlegen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Choose the record set directory</source>
        <translation>Verzeichnis der Eintragssammlung wählen</translation>
    </message>
</context>
<context>
    <name>RecordView</name>
    <message>
        <source>Record Info %1</source>
        <translation>Eintragsinfo %1</translation>
    </message>
    <message>
        <source>Collapse %1</source>
        <translation>%1 einklappen</translation>
    </message>
    <message>
        <source>Expand %1</source>
        <translation>%1 ausklappen</translation>
    </message>
    <message>
        <source>Record Info</source>
        <translation>Eintragsinfo</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Collapse</source>
        <translation>Einklappen</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>Ausklappen</translation>
    </message>
    <message>
        <source>Deleted: %1</source>
        <translation>Gelöscht: %1</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>RecordViewDialog</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>Record not found</source>
        <translation>Eintrag nicht gefunden</translation>
    </message>
</context>
<context>
    <name>SearchField</name>
    <message>
        <source>Search</source>
        <translation>Suche</translation>
    </message>
</context>
<context>
    <name>SearchFrame</name>
    <message>
        <source>Search results</source>
        <translation>Suchergebnisse</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suche</translation>
    </message>
    <message>
        <source>Everywhere</source>
        <translation>Überall</translation>
    </message>
    <message>
        <source>Find records by the words inside them, not only by their titles</source>
        <translation>Einträge über die Wörter darin finden, nicht nur über ihre Titel</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Aktiv</translation>
    </message>
    <message>
        <source>Records saved before this index kept their words are found by their text after the index is rebuilt (Settings).</source>
        <translation>Einträge, die gespeichert wurden, bevor dieser Index ihre Wörter speicherte, werden erst nach einem Neuaufbau des Index (Einstellungen) über ihren Text gefunden.</translation>
    </message>
    <message>
        <source>Select a record to view details</source>
        <translation>Wählen Sie einen Eintrag, um Details zu sehen</translation>
    </message>
    <message>
        <source>Person</source>
        <translation>Person</translation>
    </message>
    <message>
        <source>Organization</source>
        <translation>Organisation</translation>
    </message>
    <message>
        <source>Meeting</source>
        <translation>Besprechung</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Projekt</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>Aufgabe</translation>
    </message>
    <message>
        <source>There are no active records yet.</source>
        <translation>Es gibt noch keine aktiven Datensätze.</translation>
    </message>
    <message>
        <source>There are no inactive records.</source>
        <translation>Es gibt keine inaktiven Datensätze.</translation>
    </message>
    <message>
        <source>No record contains &quot;%1&quot;.</source>
        <translation>Kein Datensatz enthält „%1“.</translation>
    </message>
    <message>
        <source>No title contains &quot;%1&quot;. Tick Everywhere to look inside the records too.</source>
        <translation>Kein Titel enthält „%1“. Kreuzen Sie Überall an, um auch in den Datensätzen zu suchen.</translation>
    </message>
    <message>
        <source>Untick Active to look among the inactive records.</source>
        <translation>Entfernen Sie das Häkchen bei Aktiv, um unter den inaktiven Datensätzen zu suchen.</translation>
    </message>
    <message>
        <source>Tick Active to look among the active records.</source>
        <translation>Kreuzen Sie Aktiv an, um unter den aktiven Datensätzen zu suchen.</translation>
    </message>
    <message>
        <source>Type part of a title and press Return. Tick Everywhere to look inside the records too.</source>
        <translation>Geben Sie einen Teil eines Titels ein und drücken Sie die Eingabetaste. Kreuzen Sie Überall an, um auch in den Datensätzen zu suchen.</translation>
    </message>
    <message>
        <source>%1, created %2</source>
        <translation>%1, erstellt am %2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>SearchRecordDialog</name>
    <message>
        <source>Search results</source>
        <translation>Suchergebnisse</translation>
    </message>
    <message>
        <source>Search Record</source>
        <translation>Eintrag suchen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>SearchRecordsDialog</name>
    <message>
        <source>Search results</source>
        <translation>Suchergebnisse</translation>
    </message>
    <message>
        <source>Search Records</source>
        <translation>Einträge suchen</translation>
    </message>
    <message>
        <source>Selected Records:</source>
        <translation>Ausgewählte Einträge:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
</context>
<context>
    <name>SimpleEditor</name>
    <message>
        <source>Hide the toolbar</source>
        <translation>Werkzeugleiste ausblenden</translation>
    </message>
    <message>
        <source>Show the toolbar</source>
        <translation>Werkzeugleiste einblenden</translation>
    </message>
    <message>
        <source>Note text</source>
        <translation>Notiztext</translation>
    </message>
</context>
<context>
    <name>TaskView</name>
    <message>
        <source>Task</source>
        <translation>Aufgabe</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>Attachments</source>
        <translation>Anhänge</translation>
    </message>
    <message>
        <source>Links</source>
        <translation>Links</translation>
    </message>
</context>
<context>
    <name>TasksFrame</name>
    <message>
        <source>Tasks</source>
        <translation>Aufgaben</translation>
    </message>
    <message>
        <source>Add a task</source>
        <translation>Aufgabe hinzufügen</translation>
    </message>
</context>
<context>
    <name>Tessary</name>
    <message>
        <source>Building the index</source>
        <translation>Index wird aufgebaut</translation>
    </message>
    <message>
        <source>The index of record set &quot;%1&quot; was damaged; rebuilding it from the record files</source>
        <translation>Der Index der Eintragssammlung „%1“ war beschädigt; er wird aus den Eintragsdateien neu aufgebaut</translation>
    </message>
    <message>
        <source>The index of record set &quot;%1&quot; is new; building it from the record files</source>
        <translation>Der Index der Eintragssammlung „%1“ ist neu; er wird aus den Eintragsdateien aufgebaut</translation>
    </message>
    <message>
        <source>Open both</source>
        <translation>Beide öffnen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Taking in record files changed by another program</source>
        <translation>Von einem anderen Programm geänderte Datensatzdateien werden übernommen</translation>
    </message>
    <message>
        <source>1 conflict file left by a sync tool holds another computer&apos;s version of a record; &apos;tessary-cli check&apos; lists it</source>
        <translation>1 Konfliktdatei eines Synchronisationsprogramms enthält die Fassung eines anderen Computers von einem Datensatz; &apos;tessary-cli check&apos; listet sie auf</translation>
    </message>
    <message>
        <source>%1 conflict files left by a sync tool hold another computer&apos;s versions of records; &apos;tessary-cli check&apos; lists them</source>
        <translation>%1 Konfliktdateien eines Synchronisationsprogramms enthalten die Fassungen eines anderen Computers von Datensätzen; &apos;tessary-cli check&apos; listet sie auf</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was changed by another program while you edited it; your edit is kept as &quot;%2&quot;</source>
        <translation>&quot;%1&quot; wurde von einem anderen Programm geändert, während Sie es bearbeitet haben; Ihre Änderung bleibt als &quot;%2&quot; erhalten</translation>
    </message>
</context>
<context>
    <name>contentline</name>
    <message>
        <source>a property name is missing in &quot;%1&quot;</source>
        <translation>in „%1“ fehlt ein Eigenschaftsname</translation>
    </message>
    <message>
        <source>a parameter of %1 has no name</source>
        <translation>ein Parameter von %1 hat keinen Namen</translation>
    </message>
    <message>
        <source>the quoted value of parameter %1 has no closing quote</source>
        <translation>dem Wert in Anführungszeichen von Parameter %1 fehlt das schließende Anführungszeichen</translation>
    </message>
    <message>
        <source>a quote inside the value of parameter %1</source>
        <translation>ein Anführungszeichen im Wert von Parameter %1</translation>
    </message>
    <message>
        <source>%1 has no &quot;:&quot; before its value</source>
        <translation>%1 hat kein „:“ vor seinem Wert</translation>
    </message>
    <message>
        <source>the Base64 data of %1 cannot be decoded</source>
        <translation>die Base64-Daten von %1 lassen sich nicht dekodieren</translation>
    </message>
    <message>
        <source>the data URI of %1 has no &quot;,&quot;</source>
        <translation>die Daten-URI von %1 hat kein „,“</translation>
    </message>
    <message>
        <source>The file is not UTF-8 text</source>
        <translation>Die Datei ist kein UTF-8-Text</translation>
    </message>
</context>
<context>
    <name>exchange</name>
    <message>
        <source>%1 &quot;%2&quot; is not a date or a date-time</source>
        <translation>%1 „%2“ ist weder ein Datum noch ein Zeitpunkt</translation>
    </message>
    <message>
        <source>BEGIN:%1 outside a VCALENDAR</source>
        <translation>BEGIN:%1 außerhalb eines VCALENDAR</translation>
    </message>
    <message>
        <source>%1 outside a VCALENDAR</source>
        <translation>%1 außerhalb eines VCALENDAR</translation>
    </message>
    <message>
        <source>the component that begins here has no END</source>
        <translation>der hier beginnenden Komponente fehlt END</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 is neither a vCard nor an iCalendar file</source>
        <translation>%1 ist weder eine vCard- noch eine iCalendar-Datei</translation>
    </message>
    <message>
        <source>%1 outside a vCard</source>
        <translation>%1 außerhalb einer vCard</translation>
    </message>
    <message>
        <source>the vCard has no END:VCARD</source>
        <translation>der vCard fehlt END:VCARD</translation>
    </message>
</context>
<context>
    <name>exchange::CardBuilder</name>
    <message>
        <source>vCard version %1 is not supported; versions 3.0 and 4.0 are</source>
        <translation>vCard-Version %1 wird nicht unterstützt; unterstützt werden 3.0 und 4.0</translation>
    </message>
    <message>
        <source>the vCard has no VERSION</source>
        <translation>der vCard fehlt VERSION</translation>
    </message>
    <message>
        <source>a person needs a first and a last name (N or FN)</source>
        <translation>eine Person braucht einen Vor- und einen Nachnamen (N oder FN)</translation>
    </message>
</context>
<context>
    <name>exchange::ComponentBuilder</name>
    <message>
        <source>PRIORITY &quot;%1&quot; is not a whole number from 0 to 9</source>
        <translation>PRIORITY „%1“ ist keine ganze Zahl von 0 bis 9</translation>
    </message>
    <message>
        <source>the attendee has neither an e-mail address nor a name</source>
        <translation>der Teilnehmer hat weder eine E-Mail-Adresse noch einen Namen</translation>
    </message>
</context>
<context>
    <name>exchange::Importer</name>
    <message>
        <source>the UID is the id of a %1 record, not of a %2</source>
        <translation>die UID ist die Kennung eines Datensatzes vom Typ %1, nicht %2</translation>
    </message>
    <message>
        <source>the attendee &quot;%1&quot; has no first and last name to make a person of</source>
        <translation>der Teilnehmer „%1“ hat keinen Vor- und Nachnamen, aus dem eine Person werden könnte</translation>
    </message>
</context>
</TS>
