// Users, roles and the PIN lock through the real interface.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { demarrer, ouvrirModule, evenementForge, connecter, empreintePin as empreinte, AWA, MOUSSA } from './outils.js';


async function saisirPin(page, pin) {
  const champ = page.getByTestId('pin');
  await champ.fill(pin);
  await page.getByRole('button', { name: 'Entrer', exact: true }).click();
}

describe('premier code PIN, verrou et connexion', () => {
  let k;
  before(async () => {
    k = await demarrer();
  });
  after(async () => k?.fermer());

  test('donner un code PIN au propriétaire montre le code de secours une seule fois', async () => {
    const { page } = k;
    await ouvrirModule(page, 'utilisateurs');
    await page.getByText('Connexion pas encore activée.').waitFor();
    await page.getByRole('button', { name: '+ Nouvel utilisateur' }).click();
    const form = page.getByTestId('formulaire-utilisateur');
    await form.getByLabel('Nom *', { exact: true }).fill('Sow');
    await form.getByLabel('Prénom *').fill('Awa');
    await form.getByLabel('Identifiant *').fill('awa');
    await form.getByLabel('Rôle administratif').selectOption('Propriétaire');
    await form.getByText('Tout : utilisateurs, paramètres, salaires, annulations.').waitFor();
    await form.getByLabel('Code PIN (4 à 8 chiffres)').fill('482913');
    await form.getByLabel('Confirmer le code PIN').fill('482913');
    await form.getByRole('button', { name: 'Enregistrer' }).click();

    const dialogue = page.getByRole('dialog', { name: 'Notez ce code maintenant' });
    await dialogue.waitFor();
    const code = (await page.getByTestId('code-secours').textContent()).trim();
    assert.match(code, /^[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$/);
    await page.getByRole('button', { name: "J'ai noté le code" }).click();
    await dialogue.waitFor({ state: 'detached' });
    assert.equal(await page.getByText(code).count(), 0);
    await page.getByText('Connexion activée.').waitFor();
    assert.equal(await page.getByTestId('ligne-awa').getByRole('cell', { name: '✓' }).count(), 1);

    // Only a salt and a digest are kept, of the code and of the PIN.
    const stocke = JSON.parse(await k.lireCle('kobel-durim-code-secours-v1'));
    assert.match(stocke.sel, /^[0-9a-f]{32}$/);
    assert.equal(stocke.empreinte, empreinte(code.replaceAll('-', ''), stocke.sel));
    const utilisateurs = await k.lireCle('kobel-durim-utilisateurs-v1');
    assert.ok(!utilisateurs.includes('482913'));
    assert.ok(!utilisateurs.includes(code.replaceAll('-', '')));

    // A seller may now get a PIN too; changing the owner's PIN shows no code.
    await page.getByRole('button', { name: '+ Nouvel utilisateur' }).click();
    await form.getByLabel('Nom *', { exact: true }).fill('Diallo');
    await form.getByLabel('Prénom *').fill('Moussa');
    await form.getByLabel('Identifiant *').fill('moussa');
    await form.getByLabel('Code PIN (4 à 8 chiffres)').fill('1111');
    await form.getByLabel('Confirmer le code PIN').fill('1111');
    await form.getByRole('button', { name: 'Enregistrer' }).click();
    await page.getByTestId('ligne-moussa').waitFor();
    await page.getByTestId('ligne-awa').getByRole('button', { name: 'Modifier' }).click();
    await form.getByLabel('Nouveau code PIN (laisser vide pour ne pas changer)').fill('2222');
    await form.getByLabel('Confirmer le code PIN').fill('2222');
    await form.getByRole('button', { name: 'Enregistrer' }).click();
    await form.waitFor({ state: 'detached' });
    assert.equal(await page.getByTestId('code-secours').count(), 0);
  });

  test('verrouiller, recharger, puis entrer avec le code PIN', async () => {
    const { page } = k;
    await page.getByRole('button', { name: 'Verrouiller' }).click();
    await page.getByText('Qui êtes-vous ?').waitFor();
    // The lock survives a reload: the session was cleared.
    await page.reload();
    await page.getByText('Qui êtes-vous ?').waitFor();
    await page.getByTestId('connexion-awa').click();
    await page.getByText('Code PIN de Awa').waitFor();
    const entrer = page.getByRole('button', { name: 'Entrer', exact: true });
    // Enter on the empty field asks for the PIN, at the field.
    await page.getByTestId('pin').press('Enter');
    await page.getByRole('alert').filter({ hasText: 'Saisissez votre code PIN.' }).waitFor();
    assert.equal(await page.getByTestId('pin').getAttribute('aria-invalid'), 'true');
    assert.equal(await page.getByTestId('pin').getAttribute('aria-describedby'),
      await page.getByRole('alert').getAttribute('id'));
    assert.equal(await page.evaluate(() => document.activeElement?.dataset.testid), 'pin');
    await page.getByTestId('pin').pressSequentially('22');
    assert.ok(await entrer.isDisabled());
    await saisirPin(page, '2222');
    const courant = page.getByTestId('utilisateur-courant');
    await courant.waitFor();
    assert.match(await courant.textContent(), /Awa Sow.*Propriétaire/);
    await page.locator('[data-module-ouvert="dashboard"]').waitFor();
    // A reload keeps her signed in.
    await page.reload();
    await page.getByTestId('utilisateur-courant').waitFor();
  });

  test('cinq mauvais codes imposent une pause, qui survit au rechargement', async () => {
    const { page } = k;
    await page.getByRole('button', { name: 'Verrouiller' }).click();
    await page.getByTestId('connexion-moussa').click();
    for (let i = 0; i < 4; i++) {
      await saisirPin(page, '9999');
      // Each wrong PIN is wiped from the field.
      await page.waitForFunction(() => document.querySelector('[data-testid="pin"]').value === '');
      await page.getByRole('alert').filter({ hasText: 'Code PIN incorrect.' }).waitFor();
      // The field says so too: marked, tied to the message under it.
      assert.equal(await page.getByTestId('pin').getAttribute('aria-invalid'), 'true');
      assert.equal(await page.getByTestId('pin').getAttribute('aria-describedby'),
        await page.getByRole('alert').getAttribute('id'));
    }
    await saisirPin(page, '9999');
    await page.getByRole('alert').filter({ hasText: "Trop d'essais : attendez 30 secondes." }).waitFor();
    const entrer = page.getByRole('button', { name: 'Entrer', exact: true });
    assert.ok(await entrer.isDisabled());

    await page.reload();
    await page.getByTestId('connexion-moussa').click();
    await page.getByText("Trop d'essais : attendez 30 secondes.").waitFor();
    await page.getByTestId('pin').fill('1111');
    assert.ok(await entrer.isDisabled());
    // The pause is his alone.
    await page.getByTestId('connexion-awa').click();
    await page.getByText('Code PIN de Awa').waitFor();
    assert.equal(await page.getByText("Trop d'essais").count(), 0);
    await saisirPin(page, '2222');
    await page.getByTestId('utilisateur-courant').waitFor();
  });

  test('des chiffres tapés vite, dès le choix, puis Entrée : rien ne se perd', async () => {
    const { page } = k;
    const verrouiller = async () => {
      await page.getByRole('button', { name: 'Verrouiller' }).click();
      await page.getByText('Qui êtes-vous ?').waitFor();
    };
    // Straight after choosing another user, at a quick typist's pace.
    await verrouiller();
    await page.getByTestId('connexion-moussa').click();
    await page.getByText('Code PIN de Moussa').waitFor();
    await page.getByTestId('connexion-awa').click();
    await page.getByText('Code PIN de Awa').waitFor();
    await page.keyboard.type('2222', { delay: 15 });
    assert.equal(await page.getByTestId('pin').inputValue(), '2222');
    await page.keyboard.press('Enter');
    await page.getByTestId('utilisateur-courant').waitFor();

    // On a slow link: a stray letter dropped late, and Enter pressed before the
    // count of digits came back.
    await verrouiller();
    await page.getByTestId('connexion-awa').click();
    await page.getByText('Code PIN de Awa').waitFor();
    await page.waitForFunction(() => document.activeElement?.dataset.testid === 'pin');
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 80, downloadThroughput: -1, uploadThroughput: -1 });
    try {
      await page.keyboard.type('22x22', { delay: 30 });
      await page.keyboard.press('Enter');
      await page.getByTestId('utilisateur-courant').waitFor();
    } finally {
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      await cdp.detach();
    }
  });
});

describe('droits du vendeur', () => {
  let k;
  before(async () => {
    k = await demarrer({
      cles: {
        'kobel-durim-utilisateurs-v1': [MOUSSA, AWA],
      },
    });
  });
  after(async () => k?.fermer());

  test('le vendeur ne voit que ses espaces ; le panneau d’accueil garde les huit cartes', async () => {
    const { page } = k;
    await page.getByTestId('connexion-moussa').click();
    await saisirPin(page, '1111');
    const nav = page.getByRole('navigation', { name: 'Modules ZAMBU KOLI' });
    await nav.waitFor();
    const espaces = await nav.getByRole('heading').allTextContents();
    assert.deepEqual(espaces, ['PILOTAGE', 'VENDRE', 'STOCKER', 'ADMINISTRATION']);
    const modules = await nav.locator('[data-module]').evaluateAll((l) => l.map((b) => b.dataset.module));
    assert.deepEqual(modules, ['dashboard', 'alertes', 'caisse', 'ventes-achats', 'clients', 'messages', 'inventaire', 'apprendre']);
    const panneau = page.getByTestId('panneau-modules');
    assert.equal(await panneau.locator('.carte-espace').count(), 8);
    assert.equal(await panneau.locator('.carte-espace[data-espace="COMPTER"] button').count(), 0);
    // No button to change the company.
    assert.equal(await page.getByRole('button', { name: 'Configurer mon entreprise' }).count(), 0);
  });

  test('un événement forgé pour un module interdit est refusé', async () => {
    const { page } = k;
    const avant = await k.lireCle('kobel-durim-utilisateurs-v1');
    let r = await evenementForge(page, { action: 'utilisateurs.basculer', cible: 'awa' });
    assert.deepEqual(
      r.effets.filter((e) => e.type === 'alerte').map((e) => e.message),
      ['Action refusée : votre rôle ne donne pas accès à ce module.'],
    );
    r = await evenementForge(page, { action: 'coquille.ouvrir', cible: 'utilisateurs' });
    assert.match(r.html, /data-testid="module-interdit"/);
    r = await evenementForge(page, { action: 'utilisateurs.basculer', cible: 'awa' });
    assert.equal(r.effets.filter((e) => e.type === 'alerte').length, 1);
    r = await evenementForge(page, { action: 'entreprise.enregistrer', valeurs: { nom: 'Forgée' } });
    assert.equal(await k.lireCle('kobel-durim-utilisateurs-v1'), avant);
    assert.equal(await k.lireCle('kobel-durim-structure'), null);
  });

  test('sur l’écran de verrouillage, seuls les événements de connexion passent', async () => {
    const { page } = k;
    await page.getByRole('button', { name: 'Verrouiller' }).click();
    await page.getByText('Qui êtes-vous ?').waitFor();
    const r = await evenementForge(page, { action: 'coquille.ouvrir', cible: 'parametres' });
    assert.match(r.html, /data-testid="ecran-verrou"/);
    assert.doesNotMatch(r.html, /data-module-ouvert/);
  });
});

describe('le formulaire des utilisateurs au clavier', () => {
  let k;
  before(async () => {
    k = await demarrer({ cles: { 'kobel-durim-utilisateurs-v1': [AWA, MOUSSA] } });
    await connecter(k.page, 'awa', '2222', { attendre: true });
    await ouvrirModule(k.page, 'utilisateurs');
  });
  after(async () => k?.fermer());

  const actif = (page) => page.evaluate(() => ({
    action: document.activeElement?.dataset.action || '', cible: document.activeElement?.dataset.cible || '',
    nom: document.activeElement?.name || '',
  }));

  test('un refus se lit au champ, rien de tapé ne se perd, et le focus revient au bouton qui l’a ouvert', async () => {
    const { page } = k;
    const form = page.getByTestId('formulaire-utilisateur');
    const nouveau = page.getByRole('button', { name: '+ Nouvel utilisateur' });
    await nouveau.focus();
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.name === 'nom');
    await page.keyboard.press('Escape');
    await form.waitFor({ state: 'detached' });
    assert.deepEqual(await actif(page), { action: 'utilisateurs.nouveau', cible: '', nom: '' });

    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.name === 'nom');
    const tape = { nom: 'Traoré', prenom: 'Ali', identifiant: 'MOUSSA', fonction: 'Magasinier', pin: '12', pinConfirmation: '12' };
    for (const [nom, valeur] of Object.entries(tape)) await form.locator(`[name="${nom}"]`).fill(valeur);
    const valeurs = () => form.evaluate((f) => Object.fromEntries(
      Array.from(f.querySelectorAll('input[name]:not([type=hidden])')).filter((c) => c.value).map((c) => [c.name, c.value])));
    // Each refusal under its field, the field focused; nothing typed is lost.
    for (const [champ, message, correction] of [
      ['identifiant', 'Cet identifiant existe déjà.', { identifiant: 'ali' }],
      ['pin', 'Le code PIN doit contenir 4 à 8 chiffres.', { pin: '1234', pinConfirmation: '1235' }],
      ['pinConfirmation', 'Les deux codes PIN sont différents.', { pinConfirmation: '1234' }],
    ]) {
      const avant = await valeurs();
      await form.locator('[name="fonction"]').press('Enter');
      const refuse = form.locator(`[name="${champ}"][aria-invalid="true"]`);
      await refuse.waitFor();
      assert.equal(await page.locator(`#${await refuse.getAttribute('aria-describedby')}`).textContent(), message);
      await page.waitForFunction((n) => document.activeElement?.name === n, champ);
      assert.deepEqual(await valeurs(), avant, champ);
      assert.equal(await form.getByRole('alert').count(), 0, `${champ} : pas dans la ligne d'erreur`);
      for (const [nom, valeur] of Object.entries(correction)) await form.locator(`[name="${nom}"]`).fill(valeur);
    }
    await form.getByRole('button', { name: 'Enregistrer' }).focus();
    await page.keyboard.press('Enter');
    await form.waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.activeElement?.dataset.action === 'utilisateurs.nouveau');

    // Opened from a row's "Modifier", closed by "Annuler": back to that button.
    const modifier = page.getByTestId('ligne-ali').getByRole('button', { name: 'Modifier' });
    await modifier.focus();
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.name === 'nom');
    await form.getByRole('button', { name: 'Annuler' }).focus();
    await page.keyboard.press('Enter');
    await form.waitFor({ state: 'detached' });
    const id = await modifier.getAttribute('data-cible');
    await page.waitForFunction((c) => document.activeElement?.dataset.cible === c, id);
    assert.deepEqual(await actif(page), { action: 'utilisateurs.modifier', cible: id, nom: '' });
  });
});
