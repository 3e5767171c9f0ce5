#!/usr/bin/python3
"""Two profiles whose record set folders Syncthing keeps in step, driven by tessary-cli.

Starts two Syncthing instances on the loopback interface only, each with a home
folder of its own and with discovery, relays, NAT, usage reporting and upgrades
off, and lets them share one folder: the record set of profile A on one side,
the record set of profile B on the other. Then checks, through tessary-cli alone,
that B sees what A does (a new record, a new title, a record made inactive), that
a title changed on both sides at once keeps both versions, and that a thousand
records made while the folder was paused arrive whole.

    syncthing_sync_test.py --cli build/src/tessary-cli
        [--generator build/bench/generate_record_set] [--keep]

Everything lives in one temporary folder, removed at the end unless --keep is
given; both Syncthing instances are stopped, pass or fail.
"""
import argparse
import copy
import json
import os
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request
import xml.etree.ElementTree as ET

POLL_S = 0.5
WAIT_S = 60
FOLDER_ID = "tessary-set"
BULK_RECORDS = 1000


class TestFailure(Exception):
    pass


def log(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", flush=True)


def wait_for(what, probe, timeout=WAIT_S):
    """Calls probe every POLL_S seconds until it returns something true and
    returns that; fails naming what was awaited and what probe last saw."""
    start = time.monotonic()
    last = None
    while True:
        try:
            result = probe()
            if result:
                return result
            last = result
        except (OSError, ValueError, TestFailure) as e:
            # A peer that is not up yet, or a listing mid-change, is retried.
            last = f"{type(e).__name__}: {e}"
        if time.monotonic() - start > timeout:
            raise TestFailure(f"{what}: not so after {timeout} s (last seen: {last!r})")
        time.sleep(POLL_S)


def free_port():
    # Another program could take the port before Syncthing binds it; on a
    # test machine that is rare enough, and the failure would say so.
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def set_text(parent, tag, text):
    element = parent.find(tag)
    if element is None:
        element = ET.SubElement(parent, tag)
    element.text = text
    return element


class Syncthing:
    """One Syncthing instance with its own home folder, ports and API key."""

    def __init__(self, name, root, folder):
        self.name = name
        self.home = os.path.join(root, f"syncthing-{name}")
        self.folder = folder
        self.gui_port = free_port()
        self.listen_port = free_port()
        self.api_key = secrets.token_hex(16)
        self.log_path = os.path.join(root, f"syncthing-{name}.log")
        self.process = None
        self.device_id = None
        self.env = dict(os.environ, HOME=self.home, STNORESTART="1", STNOUPGRADE="1", STNODEFAULTFOLDER="1")

    def generate(self):
        result = subprocess.run(["syncthing", "generate", f"--home={self.home}", "--no-default-folder"],
                                env=self.env, capture_output=True, text=True, timeout=60)
        output = result.stdout + result.stderr
        if result.returncode != 0:
            raise TestFailure(f"syncthing generate for {self.name} failed:\n{output}")
        for line in output.splitlines():
            if "Device ID:" in line:
                self.device_id = line.split("Device ID:", 1)[1].strip()
        if not self.device_id:
            raise TestFailure(f"syncthing generate printed no device id:\n{output}")

    def configure(self, peer, dial):
        """Rewrites the generated config.xml: loopback only, nothing that
        reaches outside, and the one shared folder with a short rescan
        interval and the watcher on. Only the side that dials knows the
        peer's address: two devices dialling each other at once drop one of
        the two connections and can take many seconds to settle."""
        path = os.path.join(self.home, "config.xml")
        tree = ET.parse(path)
        config = tree.getroot()
        for element in config.findall("folder") + config.findall("device"):
            config.remove(element)

        # New elements start as copies of the generated defaults: an element
        # left out of config.xml reads as zero, and a folder without
        # <maxConflicts> keeps no conflict copies at all.
        defaults = config.find("defaults")
        folder = copy.deepcopy(defaults.find("folder"))
        folder.attrib.update({
            "id": FOLDER_ID, "label": "Tessary records", "path": self.folder, "type": "sendreceive",
            "rescanIntervalS": "5", "fsWatcherEnabled": "true", "fsWatcherDelayS": "1"})
        for element in folder.findall("device"):
            folder.remove(element)
        for position, device_id in enumerate((self.device_id, peer.device_id)):
            folder.insert(1 + position, ET.Element("device", {"id": device_id, "introducedBy": ""}))
        set_text(folder, "minDiskFree", "0").set("unit", "%")
        set_text(folder, "maxConflicts", "10")
        set_text(folder, "paused", "false")
        config.insert(0, folder)

        for position, (device_id, name, address) in enumerate(
                ((self.device_id, self.name, "dynamic"),
                 (peer.device_id, peer.name, f"tcp://127.0.0.1:{peer.listen_port}" if dial else "dynamic"))):
            device = copy.deepcopy(defaults.find("device"))
            device.attrib.update({"id": device_id, "name": name})
            set_text(device, "address", address)
            config.insert(1 + position, device)

        gui = config.find("gui")
        gui.set("enabled", "true")
        gui.set("tls", "false")
        set_text(gui, "address", f"127.0.0.1:{self.gui_port}")
        set_text(gui, "apikey", self.api_key)

        options = config.find("options")
        for tag, text in (("listenAddress", f"tcp://127.0.0.1:{self.listen_port}"),
                          ("globalAnnounceEnabled", "false"),
                          ("localAnnounceEnabled", "false"),
                          ("relaysEnabled", "false"),
                          ("natEnabled", "false"),
                          ("urAccepted", "-1"),
                          ("autoUpgradeIntervalH", "0"),
                          ("startBrowser", "false"),
                          ("crashReportingEnabled", "false"),
                          ("restartOnWakeup", "false"),
                          # The peer may not listen yet at the first attempt.
                          ("reconnectionIntervalS", "1"),
                          ("setLowPriority", "false")):
            set_text(options, tag, text)
        set_text(options, "minHomeDiskFree", "0").set("unit", "%")
        tree.write(path)

    def start(self):
        log_file = open(self.log_path, "w")
        try:
            # A session of its own: Debian's syncthing runs a monitor and an
            # engine process, and both must go at the end.
            self.process = subprocess.Popen(
                ["syncthing", "serve", f"--home={self.home}", "--no-browser", "--no-restart",
                 "--logflags=3"],
                env=self.env, stdout=log_file, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                start_new_session=True)
        finally:
            log_file.close()

    def stop(self):
        if self.process is None:
            return
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            pass
        try:
            # Whatever of the group is still there (the engine outlives a
            # monitor that was stopped first).
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait(timeout=15)
        self.process = None

    def rest(self, method, path, body=None):
        if self.process is not None and self.process.poll() is not None:
            raise TestFailure(f"syncthing {self.name} has exited with {self.process.returncode}")
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.gui_port}{path}", data=data, method=method,
                                         headers={"X-API-Key": self.api_key, "Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as response:
            text = response.read().decode()
        return json.loads(text) if text.strip() else None

    def set_paused(self, paused):
        self.rest("PATCH", f"/rest/config/folders/{FOLDER_ID}", {"paused": paused})
        # A paused folder has no state at all (an empty text).
        wait_for(f"folder on {self.name} {'paused' if paused else 'running'}",
                 lambda: (self.rest("GET", f"/rest/db/status?folder={FOLDER_ID}")["state"] == "") == paused)

    def connected_to(self, peer):
        connections = self.rest("GET", "/rest/system/connections")["connections"]
        return connections.get(peer.device_id, {}).get("connected", False)

    def in_step_with(self, peer):
        """Idle, with nothing to pull and nothing the peer still needs."""
        status = self.rest("GET", f"/rest/db/status?folder={FOLDER_ID}")
        completion = self.rest("GET", f"/rest/db/completion?folder={FOLDER_ID}&device={peer.device_id}")
        return (status["state"] == "idle" and status["needTotalItems"] == 0
                and completion["completion"] == 100 and completion["needItems"] == 0)

    def log_tail(self, lines=30):
        try:
            with open(self.log_path, errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return "(no log)"


class Profile:
    """A tessary profile in a data folder of its own, whose current record
    set is the given folder."""

    def __init__(self, name, root, cli, folder):
        self.name = name
        self.cli_path = cli
        self.folder = folder
        home = os.path.join(root, f"home-{name}")
        self.data_home = os.path.join(home, ".local", "share")
        self.env = dict(os.environ, HOME=home, XDG_DATA_HOME=self.data_home,
                        XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"))
        # Without LOCALAPPDATA the data folder follows XDG_DATA_HOME.
        self.env.pop("LOCALAPPDATA", None)

    def run(self, *args, expect=(0,)):
        result = subprocess.run([self.cli_path, "--profile", self.name, *args], env=self.env,
                                capture_output=True, text=True, timeout=120)
        if result.returncode not in expect:
            raise TestFailure(f"tessary-cli --profile {self.name} {' '.join(args)} exited "
                              f"{result.returncode}:\n{result.stdout}{result.stderr}")
        return result

    def rows(self, *args):
        """A listing as (id, type, title) rows."""
        rows = []
        for line in self.run(*args).stdout.splitlines():
            fields = line.split("\t")
            if len(fields) != 3:
                raise TestFailure(f"not a listing line: {line!r}")
            rows.append(tuple(fields))
        return rows

    def titled(self, text):
        """Every record whose title holds text, active or not (search lists
        the inactive ones only with --inactive)."""
        return self.rows("search", text) + self.rows("search", "--inactive", text)

    def json_list(self, *args):
        return json.loads(self.run("--json", *args).stdout)

    def use_folder(self):
        # The first run makes the profile and its "Default" set; that set is
        # then moved to the synced folder.
        self.run("sets")
        config_path = os.path.join(self.data_home, "Tessary", self.name, "config.json")
        with open(config_path) as f:
            config = json.load(f)
        current = config["currentRecordSet"]
        for record_set in config["recordSets"]:
            if record_set["id"] == current:
                record_set["path"] = self.folder
        with open(config_path, "w") as f:
            json.dump(config, f, indent=2, ensure_ascii=False)
        sets = self.json_list("sets")
        if [s["path"] for s in sets if s["current"]] != [self.folder]:
            raise TestFailure(f"profile {self.name} does not use {self.folder}: {sets}")


def record_entry(path):
    """The newest "record" entry of a record file, read through its header
    (the last header line of a name is its newest copy)."""
    with open(path, "rb") as f:
        data = f.read()
    entry = None
    for line in data[:1024].decode("utf-8", "replace").split("\n"):
        fields = line.strip().split(":")
        if len(fields) == 3 and fields[0] == "record":
            offset, length = int(fields[1]), int(fields[2])
            entry = data[offset + 23:offset + length]
    if entry is None:
        raise TestFailure(f"{path} holds no record entry")
    return json.loads(entry.decode("utf-8"))


def wait_for_file(profile, record_id, check, what):
    """Waits until the record's file in the profile's folder holds a record
    that passes check: Syncthing has done its part, whatever the index says."""
    path = os.path.join(profile.folder, "records", "note", record_id + ".dat")
    wait_for(f"{profile.name}'s record file of {record_id} {what}",
             lambda: os.path.isfile(path) and check(record_entry(path)))


def conflict_titles(profile):
    """The titles inside the Syncthing conflict files that check reports, or
    an empty list while check finds no problem."""
    result = profile.run("check", expect=(0, 1))
    if result.returncode == 0:
        return []
    titles = []
    for line in result.stdout.splitlines():
        path, _, problem = line.partition("\t")
        if "conflict" not in problem:
            raise TestFailure(f"check on {profile.name} reports a problem other than a conflict: {line!r}")
        full = path if os.path.isabs(path) else os.path.join(profile.folder, path)
        if not os.path.isfile(full):
            full = os.path.join(profile.folder, "records", path)
        titles.append(record_entry(full)["_title"])
    return titles


def titles_kept(profile, words):
    """Every title on this side that holds the words: records (active or not)
    and the records inside conflict files that check reports."""
    titles = [row[2] for row in profile.titled(words)]
    return titles + conflict_titles(profile)


def record_files(folder):
    """(type, id) -> path of every record file named <id>.dat in the folder;
    Syncthing's temporary and conflict files are left out."""
    files = {}
    records = os.path.join(folder, "records")
    for record_type in os.listdir(records) if os.path.isdir(records) else []:
        for name in os.listdir(os.path.join(records, record_type)):
            stem, _, extension = name.partition(".")
            if extension == "dat" and not name.startswith("."):
                files[(record_type, stem)] = os.path.join(records, record_type, name)
    return files


def make_records(profile, generator, root):
    """Puts BULK_RECORDS new record files into the profile's folder, as
    another program would: made by the project's generator in a folder of
    their own and moved in, or else added one by one with tessary-cli."""
    if not generator:
        for n in range(BULK_RECORDS):
            profile.run("add", "note", f"Ledger entry {n:04d}")
        return
    made = os.path.join(root, "generated")
    result = subprocess.run([generator, "--records", str(BULK_RECORDS), "--dir", os.path.join(made, "set"),
                             "--index", os.path.join(made, "index.db")],
                            env=profile.env, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise TestFailure(f"{generator} failed:\n{result.stdout}{result.stderr}")
    for (record_type, _), path in record_files(os.path.join(made, "set")).items():
        target = os.path.join(profile.folder, "records", record_type)
        os.makedirs(target, exist_ok=True)
        # One rename each: every file appears whole.
        os.rename(path, os.path.join(target, os.path.basename(path)))


def run_steps(cli, generator, root):
    folder_a = os.path.join(root, "set-A")
    folder_b = os.path.join(root, "set-B")
    for folder in (folder_a, folder_b):
        # Syncthing shares a folder only once its marker is in it.
        os.makedirs(os.path.join(folder, ".stfolder"))
    a = Profile("A", root, cli, folder_a)
    b = Profile("B", root, cli, folder_b)
    a.use_folder()
    b.use_folder()
    # A's record set is made before syncing starts; B must receive it rather
    # than make a store.json of its own.
    a.run("day")

    st_a = Syncthing("A", root, folder_a)
    st_b = Syncthing("B", root, folder_b)
    started = time.monotonic()
    try:
        for st in (st_a, st_b):
            st.generate()
        st_a.configure(st_b, dial=False)
        st_b.configure(st_a, dial=True)
        for st in (st_a, st_b):
            st.start()
        wait_for("both Syncthing instances answer", lambda: st_a.rest("GET", "/rest/system/ping")
                 and st_b.rest("GET", "/rest/system/ping"))
        wait_for("A and B connected", lambda: st_a.connected_to(st_b) and st_b.connected_to(st_a))
        wait_for("B received A's store.json", lambda: os.path.isfile(os.path.join(folder_b, "store.json")))
        log(f"Syncthing up and connected after {time.monotonic() - started:.1f} s")

        # a. A record added on A is found on B.
        step = time.monotonic()
        title = "Harbour survey " + secrets.token_hex(3)
        record_id = a.run("add", "note", title).stdout.strip()
        expected = (record_id, "note", title)
        wait_for_file(b, record_id, lambda record: record["_title"] == title, "arrives")
        wait_for(f"B finds the note {title!r} added on A", lambda: expected in b.rows("search", title))
        log(f"a. new record on B after {time.monotonic() - step:.1f} s")

        # b. A new title given on A shows on B, and the old one is gone.
        step = time.monotonic()
        new_title = "Lighthouse inventory " + secrets.token_hex(3)
        result = a.run("title", record_id, new_title)
        if result.stdout:
            raise TestFailure(f"title printed {result.stdout!r}")
        wait_for_file(b, record_id, lambda record: record["_title"] == new_title, "has the new title")
        wait_for(f"B finds the new title {new_title!r}",
                 lambda: b.rows("search", new_title) == [(record_id, "note", new_title)])
        if b.titled(title):
            raise TestFailure(f"B still finds the old title {title!r}")
        log(f"b. new title on B after {time.monotonic() - step:.1f} s")

        # c. A record made inactive on A leaves B's day, and stays findable
        # as an inactive record.
        step = time.monotonic()
        shown = json.loads(a.run("show", record_id).stdout)
        day = f"{shown['_createYear']:04d}-{shown['_createMonth']:02d}-{shown['_createDay']:02d}"
        if record_id not in [row[0] for row in b.rows("day", day)]:
            raise TestFailure(f"B's day {day} does not list {record_id} before it is made inactive")
        a.run("deactivate", record_id)
        wait_for_file(b, record_id, lambda record: record["_active"] == 0, "is inactive")
        wait_for(f"B's day {day} no longer lists {record_id}",
                 lambda: record_id not in [row[0] for row in b.rows("day", day)])
        if b.rows("search", "--inactive", new_title) != [(record_id, "note", new_title)]:
            raise TestFailure(f"B lost the inactive record {record_id}")
        if b.rows("search", new_title):
            raise TestFailure(f"B's search without --inactive still lists {record_id}")
        log(f"c. inactive on B after {time.monotonic() - step:.1f} s")

        # d. One record retitled on both sides while the folder is paused:
        # both titles survive, as records or as conflict files check reports.
        step = time.monotonic()
        shared_id = a.run("add", "note", "Budget plan").stdout.strip()
        wait_for("B finds the note 'Budget plan'",
                 lambda: (shared_id, "note", "Budget plan") in b.rows("search", "Budget plan"))
        wait_for("A and B in step", lambda: st_a.in_step_with(st_b) and st_b.in_step_with(st_a))
        for st in (st_a, st_b):
            st.set_paused(True)
        a.run("title", shared_id, "Budget plan from A")
        # Apart by more than a second, so that the two files' times differ.
        time.sleep(1.1)
        b.run("title", shared_id, "Budget plan from B")
        for st in (st_a, st_b):
            st.set_paused(False)
        wanted = ("Budget plan from A", "Budget plan from B")

        def both_kept(profile):
            titles = titles_kept(profile, "Budget plan")
            return all(any(w in t for t in titles) for w in wanted) and titles

        kept_a = wait_for("both titles kept on A", lambda: both_kept(a))
        kept_b = wait_for("both titles kept on B", lambda: both_kept(b))
        for profile, kept in ((a, kept_a), (b, kept_b)):
            conflicts = conflict_titles(profile)
            log(f"d. {profile.name} keeps {kept}; conflict files hold {conflicts}")
        # The earlier records came through the conflict untouched.
        for profile in (a, b):
            if profile.titled(new_title) != [(record_id, "note", new_title)]:
                raise TestFailure(f"{profile.name} lost the record {record_id}")
        log(f"d. both versions kept after {time.monotonic() - step:.1f} s")

        # e. A thousand records made on A while its folder is paused arrive
        # whole once it runs again.
        wait_for("A and B in step", lambda: st_a.in_step_with(st_b) and st_b.in_step_with(st_a))
        st_a.set_paused(True)
        step = time.monotonic()
        before = record_files(folder_a)
        make_records(a, generator, root)
        bulk = {key: value for key, value in record_files(folder_a).items() if key not in before}
        log(f"e. {len(bulk)} records made on A in {time.monotonic() - step:.1f} s")
        if len(bulk) != BULK_RECORDS:
            raise TestFailure(f"{len(bulk)} new record files on A, not {BULK_RECORDS}")
        step = time.monotonic()
        st_a.set_paused(False)

        wait_for(f"all {BULK_RECORDS} record files on B",
                 lambda: record_files(folder_b).keys() == record_files(folder_a).keys())
        log(f"e. {BULK_RECORDS} record files on B after {time.monotonic() - step:.1f} s")
        active = {}
        for (record_type, record_id), path in bulk.items():
            if record_entry(path)["_active"]:
                active.setdefault(record_type, set()).add(record_id)

        def listed_whole(profile):
            # Each type's listing holds every active new record of that type
            # and agrees with A's.
            for record_type, ids in active.items():
                listed = {row["id"] for row in profile.json_list("type", record_type)}
                if not ids <= listed:
                    raise TestFailure(f"{profile.name} lists {len(ids & listed)} of the {len(ids)} "
                                      f"active new {record_type} records")
            return True

        wait_for(f"A lists the {BULK_RECORDS} new records", lambda: listed_whole(a))
        wait_for(f"B lists the {BULK_RECORDS} new records", lambda: listed_whole(b))
        for record_type in active:
            if a.json_list("type", record_type) != b.json_list("type", record_type):
                raise TestFailure(f"A and B list different {record_type} records")
        log(f"e. {BULK_RECORDS} records listed on B after {time.monotonic() - step:.1f} s")
        log(f"all steps passed in {time.monotonic() - started:.1f} s")
    except BaseException:
        for st in (st_a, st_b):
            log(f"last lines of Syncthing {st.name}'s log:\n{st.log_tail()}")
        raise
    finally:
        for st in (st_a, st_b):
            st.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True, help="the tessary-cli program")
    parser.add_argument("--generator", help="the project's record set generator; without it the "
                        "records are added one by one")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()

    if shutil.which("syncthing") is None:
        print("FAIL: syncthing is not installed; scripts/deps.sh installs the Debian package "
              "'syncthing'", file=sys.stderr)
        return 1
    cli = os.path.abspath(args.cli)
    if not os.access(cli, os.X_OK):
        print(f"FAIL: {cli} is not an executable tessary-cli", file=sys.stderr)
        return 1

    generator = os.path.abspath(args.generator) if args.generator else None
    root = tempfile.mkdtemp(prefix="tessary-sync-")
    try:
        run_steps(cli, generator, root)
    except TestFailure as e:
        print(f"FAIL: {e}", file=sys.stderr)
        return 1
    finally:
        if args.keep:
            log(f"kept {root}")
        else:
            shutil.rmtree(root, ignore_errors=True)
    log("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
