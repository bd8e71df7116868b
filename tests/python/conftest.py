"""What the Python tests share: the module from the build tree (PYTHONPATH), the built
command line, the sample photos and a work folder, all named by ctest's environment."""

import json
import os
import pathlib
import subprocess

import pytest


def _env_path(name):
    value = os.environ.get(name)
    return pathlib.Path(value) if value else None


@pytest.fixture(scope="session")
def tarvelon_binary():
    path = _env_path("TARVELON_BINARY")
    if not path or not path.exists():
        pytest.skip("TARVELON_BINARY names no built tarvelon")
    return path


@pytest.fixture(scope="session")
def work_dir():
    path = _env_path("TARVELON_TEST_WORK_DIR")
    if not path:
        pytest.skip("TARVELON_TEST_WORK_DIR is not set")
    path.mkdir(parents=True, exist_ok=True)
    return path


def sample_photos():
    """Every sample photo: the real ones and the Code 32 boxes, where they are."""
    photos = []
    for name in ("TARVELON_REAL_SAMPLES", "TARVELON_CODE32_SAMPLES"):
        folder = _env_path(name)
        if folder and (folder / "expected.tsv").exists():
            photos += sorted(p for p in folder.iterdir() if p.suffix in (".png", ".jpg"))
    return photos


def cli_read(binary, *args):
    """The command line's `read` of args: (exit status, stdout lines, stderr)."""
    done = subprocess.run(
        [str(binary), "read", *map(str, args)], capture_output=True, text=True, check=False
    )
    return done.returncode, done.stdout.splitlines(), done.stderr


def cli_json(binary, path, *options):
    """The symbols of `tarvelon read --json` of one file."""
    _, lines, _ = cli_read(binary, "--json", *options, path)
    return json.loads(lines[0])
