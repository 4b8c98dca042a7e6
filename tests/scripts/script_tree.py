"""Runs a check script of scripts/ over a small tree made for one test."""
import pathlib
import subprocess
import sys
import tempfile
import textwrap

scripts = pathlib.Path(__file__).resolve().parents[2] / "scripts"


def check_tree(script_name, files):
    """(exit status, report) of scripts/`script_name` over a tree made of `files` (relative path -> text)."""
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in files.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(textwrap.dedent(text))
        done = subprocess.run([sys.executable, str(scripts / script_name), str(root)], capture_output=True, text=True)
        return done.returncode, done.stderr
