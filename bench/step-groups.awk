# Sums a .ninja_log's step times by kind of step (see bench/slowest-steps.sh).
BEGIN { FS = "\t" }
/^#/ || seen[$5]++ { next }
{
  t = ($2 - $1) / 1000; o = $4; c = "other"
  if (o ~ /_autogen\/timestamp$/) c = (o ~ /^tests\//) ? "moc: tests" : "moc: libraries, tools, benches"
  else if (o ~ /Unity\/unity_qml/) c = "compiled QML batches"
  else if (o ~ /qmlcache\/.*\.cpp$/) c = "qmlcachegen"
  else if (o ~ /qmltyperegistrations/) c = "QML type registrations"
  else if (o ~ /mocs_compilation/) c = (o ~ /^tests\//) ? "moc output: tests" : "moc output: libraries"
  else if (o ~ /^src\/CMakeFiles\/nivra_ui\.dir/) c = "nivra_ui sources"
  else if (o ~ /^src\/CMakeFiles\/nivra_core\.dir/) c = "nivra_core sources"
  else if (o ~ /^src\/CMakeFiles\/nivra_media\.dir/) c = "nivra_media sources"
  else if (o ~ /^tests\/.*CMakeFiles\/nivra_/) c = "test support"
  else if (o ~ /^tests\/CMakeFiles\/.*\.o$/) c = "test sources"
  else if (o ~ /^tests\/test_[a-z0-9_]*$/) c = "test links"
  else if (o ~ /^bench\//) c = "benches"
  else if (o ~ /^tools\//) c = "tools"
  else if (o ~ /\.(so|a)$|src\/nivra$/) c = "library links"
  s[c] += t; n[c]++; total += t
}
END {
  for (c in s) printf "%8.0f s %5d steps  %s\n", s[c], n[c], c
  printf "%8.0f s in all\n", total
}
