#!/usr/bin/env python3
"""Writes the downloads-database fixtures of older schemas (run once; the .db files are committed)."""
import os, sqlite3

def make(path, version, create_sql, rows):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute(create_sql)
    db.execute("CREATE INDEX idx_downloads_status ON downloads(status)")
    for r in rows:
        cols = ",".join(r.keys())
        db.execute(f"INSERT INTO downloads ({cols}) VALUES ({','.join('?' * len(r))})", list(r.values()))
    db.execute(f"PRAGMA user_version = {version}")
    db.commit()
    db.close()

# Schema version 1: everything but series_id.
V1 = """CREATE TABLE downloads (id INTEGER PRIMARY KEY AUTOINCREMENT, movie_id INTEGER NOT NULL UNIQUE,
 title TEXT NOT NULL, poster_url TEXT DEFAULT '', quality TEXT DEFAULT '', download_url TEXT DEFAULT '',
 file_path TEXT DEFAULT '', subtitle_path TEXT DEFAULT '', file_size INTEGER DEFAULT 0,
 downloaded_bytes INTEGER DEFAULT 0, duration INTEGER DEFAULT 0, status TEXT DEFAULT 'pending',
 progress REAL DEFAULT 0.0, speed_bps INTEGER DEFAULT 0, eta_seconds INTEGER DEFAULT 0,
 current_position INTEGER DEFAULT 0, created_at INTEGER DEFAULT 0, completed_at INTEGER DEFAULT 0,
 error TEXT DEFAULT '')"""

# An early table that already carries version 2 but lacks the later columns.
EARLY = """CREATE TABLE downloads (id INTEGER PRIMARY KEY AUTOINCREMENT, movie_id INTEGER NOT NULL UNIQUE,
 title TEXT NOT NULL, poster_url TEXT DEFAULT '', quality TEXT DEFAULT '', file_path TEXT DEFAULT '',
 file_size INTEGER DEFAULT 0, downloaded_bytes INTEGER DEFAULT 0, duration INTEGER DEFAULT 0,
 status TEXT DEFAULT 'pending', progress REAL DEFAULT 0.0, speed_bps INTEGER DEFAULT 0,
 eta_seconds INTEGER DEFAULT 0, created_at INTEGER DEFAULT 0, completed_at INTEGER DEFAULT 0)"""

rows = [
    dict(movie_id=101, title="اینسپشن", quality="1080p", status="downloading", progress=0.4,
         file_size=1000, downloaded_bytes=400, created_at=1700000000000),
    dict(movie_id=202, title="شرلوک فصل 1 قسمت 2", quality="720p", status="completed", progress=1.0,
         file_size=500, downloaded_bytes=500, created_at=1700000001000, completed_at=1700000002000),
    dict(movie_id=303, title="Dune", quality="480p", status="paused", progress=0.1,
         file_size=900, downloaded_bytes=90, created_at=1700000003000),
]
# Schema version 2: the full table, still unique by movie_id alone.
V2 = V1[:-1] + ",\n series_id INTEGER DEFAULT 0)"

# Version 2 rows whose episode is known by its series id (title in another form).
rows_v2 = [
    dict(movie_id=101, title="اینسپشن", quality="1080p", status="downloading", progress=0.4,
         file_size=1000, downloaded_bytes=400, created_at=1700000000000, series_id=0),
    dict(movie_id=202, title="Sherlock S1E2", quality="720p", status="completed", progress=1.0,
         file_size=500, downloaded_bytes=500, created_at=1700000001000, completed_at=1700000002000,
         series_id=77, file_path="/old/nivra_202_720p.mp4"),
    dict(movie_id=303, title="Dune", quality="480p", status="paused", progress=0.1,
         file_size=900, downloaded_bytes=90, created_at=1700000003000, series_id=0),
]

here = os.path.dirname(os.path.abspath(__file__))
make(os.path.join(here, "downloads_v1.db"), 1, V1, rows)
make(os.path.join(here, "downloads_v2_early_columns.db"), 2, EARLY, rows)
make(os.path.join(here, "downloads_v2.db"), 2, V2, rows_v2)
# Version 3 is the current one (keyed by kind and movie_id); this file carries the number
# with a version-1 table, as a damaged or hand-made file could.
make(os.path.join(here, "downloads_v3_future.db"), 3, V1 + "", rows)
# A file of a newer build than this one: opened as it is, never downgraded.
make(os.path.join(here, "downloads_v9_future.db"), 9, V2, rows_v2)
