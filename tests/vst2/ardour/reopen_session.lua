-- The session of new_session.lua opened, saved again and closed: what
-- Ardour saves the second time is the state the plug-in gave back.
-- Environment: KOR_SESSION_DIR.
local session = load_session(os.getenv("KOR_SESSION_DIR"), "state")
if not session then print("kor041-test: the session did not open") return end
Session:save_state("", false, false, false, false, false)
print("kor041-test: saved again")
close_session()
