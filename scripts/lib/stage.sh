# Sourced by the CI scripts. stage_run NAME COMMAND...: runs the command,
# prints how long it took on one line beginning "stage:", and appends that line
# to ${HM_STAGE_LOG} when it is set, so scripts/test can list every stage's
# time at its end (also when a stage failed). A stage run beside another
# (HM_STAGE_BESIDE names it) says so on its line.
stage_run() {
  local name=$1
  shift
  local start=$SECONDS status=0
  "$@" || status=$?
  local took=$((SECONDS - start))
  local line
  line=$(printf 'stage: %-26s %3dm %02ds' "$name" $((took / 60)) $((took % 60)))
  [ -n "${HM_STAGE_BESIDE:-}" ] && line+="  (beside $HM_STAGE_BESIDE)"
  [ "$status" -ne 0 ] && line+="  (failed, status $status)"
  echo "$line"
  if [ -n "${HM_STAGE_LOG:-}" ]; then echo "$line" >>"$HM_STAGE_LOG"; fi
  return "$status"
}
