"""tarvelon.dask.read_files on a local cluster of 4 workers, against `tarvelon read`."""

import subprocess

import pytest

import tarvelon
import tarvelon.dask

distributed = pytest.importorskip("distributed")

COUNT = 2000


@pytest.fixture(scope="module")
def generated(work_dir):
    """2,000 drawn pictures, made once into the build tree and kept for later runs."""
    folder = work_dir / "dask_pictures"
    stamp = folder / f"complete-{COUNT}"
    paths = [folder / f"p{i:04d}.png" for i in range(COUNT)]
    if not stamp.exists():
        folder.mkdir(parents=True, exist_ok=True)
        for i, path in enumerate(paths):
            # Every 97th picture is no picture, so errors travel through the cluster too.
            if i % 97 == 0:
                path.write_bytes(b"not a picture")
            else:
                path.write_bytes(tarvelon.draw(f"D{i:04d}", format="png", scale=1 + i % 2))
        stamp.touch()
    return paths


def test_local_cluster_reads_as_the_command_line(tarvelon_binary, generated, tmp_path):
    done = subprocess.run(
        [str(tarvelon_binary), "read", *map(str, generated)], capture_output=True, text=True
    )
    expected = {}
    for line in done.stdout.splitlines():
        path, text = line.split("\t")
        expected.setdefault(path, []).append(text)
    listing = tmp_path / "paths.txt"
    listing.write_text("".join(f"{p}\n" for p in generated))
    with distributed.LocalCluster(
        n_workers=4, threads_per_worker=1, processes=True, dashboard_address=None
    ) as cluster, distributed.Client(cluster) as client:
        records = tarvelon.dask.read_files(
            listing, client=client, partition_size=125, threads=2
        ).compute()
    assert [r["path"] for r in records] == [str(p) for p in generated]
    assert {r["path"]: r["texts"] for r in records if r["texts"]} == expected
    errors = {r["error"] for i, r in enumerate(records) if i % 97 == 0}
    assert errors == {"not_a_picture"}
    assert len(expected) == COUNT - len(range(0, COUNT, 97))


def test_paths_of_a_glob_a_list_and_a_listing(tmp_path):
    for name in ("b.png", "a.png", "c.jpg"):
        (tmp_path / name).write_bytes(b"")
    assert tarvelon.dask.paths_of(str(tmp_path / "*.png")) == [
        str(tmp_path / "a.png"),
        str(tmp_path / "b.png"),
    ]
    assert tarvelon.dask.paths_of([tmp_path / "c.jpg"]) == [str(tmp_path / "c.jpg")]
    listing = tmp_path / "list.txt"
    listing.write_text("x.png\n\ny.png\n")
    assert tarvelon.dask.paths_of(listing) == ["x.png", "y.png"]


def test_a_password_reaches_the_readers(tmp_path):
    plain = tmp_path / "plain.pdf"
    plain.write_bytes(tarvelon.draw("LOCKED-4", format="pdf", geometry="print", module_mm=0.4))
    locked = tmp_path / "locked.pdf"
    subprocess.run(["qpdf", "--encrypt", "user-pw", "owner-pw", "256", "--", str(plain),
                    str(locked)], check=True)
    for password, texts, error in (("user-pw", ["LOCKED-4"], None),
                                   ("guess-pw", [], "wrong_password"),
                                   (None, [], "encrypted")):
        records = tarvelon.dask.read_files([locked], password=password).compute(scheduler="sync")
        assert [(r["texts"], r["error"]) for r in records] == [(texts, error)], password
        assert "-pw" not in repr(records)
