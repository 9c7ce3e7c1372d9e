#!/usr/bin/env python3
# The Ansible collection end to end: ansible-playbook on this machine (-i localhost, -c local)
# against three simulators, through the real rallyconf-cli.
#
# Usage: playbook_test.py RALLYCONF_CLI TAVLINK_SIM COLLECTION_DIR
# Exits 77 (skipped) with a line saying so when ansible-core is not installed.

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

CLI, SIM, COLLECTION = (os.path.abspath(a) for a in sys.argv[1:4])
HERE = os.path.dirname(os.path.abspath(__file__))
PORTS = ["COM31", "COM32", "COM33"]


class Site(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="rallyconf-ansible-")
        cls.env = dict(os.environ)
        for name in ("config", "etc", "ansible", "collections/ansible_collections/quilmark"):
            os.makedirs(os.path.join(cls.tmp, name), exist_ok=True)
        os.symlink(COLLECTION, os.path.join(cls.tmp, "collections/ansible_collections/quilmark/rallyconf"))
        cls.env.update({
            "XDG_CONFIG_HOME": os.path.join(cls.tmp, "config"),
            "XDG_CONFIG_DIRS": os.path.join(cls.tmp, "etc"),
            "ANSIBLE_COLLECTIONS_PATH": os.path.join(cls.tmp, "collections"),
            "ANSIBLE_HOME": os.path.join(cls.tmp, "ansible"),
            "ANSIBLE_LOCAL_TEMP": os.path.join(cls.tmp, "ansible", "tmp"),
            "ANSIBLE_REMOTE_TEMP": os.path.join(cls.tmp, "ansible", "remote"),
            "ANSIBLE_NOCOLOR": "1",
            "ANSIBLE_RETRY_FILES_ENABLED": "0",
            "ANSIBLE_PYTHON_INTERPRETER": sys.executable,
            "ANSIBLE_LOCALHOST_WARNING": "0",
            "ANSIBLE_INVENTORY_UNPARSED_WARNING": "0",
        })
        cls.sims = []
        cls.transcripts = {}
        for i, port in enumerate(PORTS):
            transcript = os.path.join(cls.tmp, port + ".transcript")
            cls.transcripts[port] = transcript
            # Every other device in the shell dialect, so both reach the playbook.
            dialect = "shell" if i == 1 else "monitor"
            sim = subprocess.Popen([SIM, "--com", port[3:], "--dialect", dialect,
                                    "--transcript", transcript],
                                   env=cls.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   text=True)
            cls.sims.append(sim)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                line = sim.stdout.readline()
                if line.startswith("READY"):
                    break
                if not line and sim.poll() is not None:
                    raise RuntimeError("the simulator for %s did not start" % port)
            else:
                raise RuntimeError("the simulator for %s gave no READY line" % port)

    @classmethod
    def tearDownClass(cls):
        for sim in cls.sims:
            sim.terminate()
        for sim in cls.sims:
            try:
                sim.wait(timeout=10)
            except subprocess.TimeoutExpired:
                sim.kill()
                sim.wait()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def writes(self, port):
        """The write commands the simulator received: monitor "!w", shell "WH"."""
        with open(self.transcripts[port], "rb") as f:
            data = f.read()
        return data.count(b"!w ") + data.count(b"WH ")

    def play(self, *extra, **variables):
        out = os.path.join(self.tmp, "result.json")
        if os.path.exists(out):
            os.remove(out)
        devices = [{"port": p, "ip": "10.1.0.%d" % (20 + i)} for i, p in enumerate(PORTS)]
        evars = dict(cli=CLI, out=out, devices=devices)
        evars.update(variables)
        run = subprocess.run(
            ["ansible-playbook", "-i", "localhost,", "-c", "local",
             "-e", json.dumps(evars), os.path.join(HERE, "site.yml")] + list(extra),
            env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
            timeout=240)
        result = None
        if os.path.exists(out):
            with open(out) as f:
                result = json.load(f)
        return run, result

    def test_site(self):
        # One test, in steps: each run starts from what the one before left on the devices.
        run, result = self.play()
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertEqual([r["changed"] for r in result["site"]], [True, True, True], run.stdout)
        self.assertIn("local_ip", result["site"][0]["fields"])
        self.assertTrue(all(r["verified"] for r in result["site"]))
        self.assertEqual([d["local_ip"] for d in result["info"]], ["10.1.0.20", "10.1.0.21", "10.1.0.22"])
        self.assertEqual({d["comment"] for d in result["info"]}, {"Hall 3"})
        written = {p: self.writes(p) for p in PORTS}
        self.assertTrue(all(written.values()), written)

        with self.subTest("a second run changes nothing"):
            run, result = self.play()
            self.assertEqual(run.returncode, 0, run.stdout)
            self.assertEqual([r["changed"] for r in result["site"]], [False, False, False], run.stdout)
            self.assertEqual({p: self.writes(p) for p in PORTS}, written)

        with self.subTest("check mode with diff reports and writes nothing"):
            run, result = self.play("--check", "--diff", comment="Hall 4")
            self.assertEqual(run.returncode, 0, run.stdout)
            self.assertEqual([r["changed"] for r in result["site"]], [True, True, True], run.stdout)
            self.assertEqual(result["site"][0]["fields"], ["comment"])
            self.assertIn("-comment: Hall 3", run.stdout)
            self.assertIn("+comment: Hall 4", run.stdout)
            self.assertEqual({p: self.writes(p) for p in PORTS}, written)
            self.assertEqual({d["comment"] for d in result["info"]}, {"Hall 3"})

        with self.subTest("a refused value fails the play and sends nothing"):
            run, result = self.play(local_port=70000)
            self.assertNotEqual(run.returncode, 0, run.stdout)
            self.assertIn("local_port", run.stdout)
            self.assertIn("nothing sent", run.stdout)
            self.assertEqual({p: self.writes(p) for p in PORTS}, written)


if __name__ == "__main__":
    if shutil.which("ansible-playbook") is None:
        print("SKIPPED: ansible-playbook not found (Debian's ansible-core); the Ansible tests need it")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1], verbosity=2)
