// The quick till through the real interface: a whole sale from the keyboard,
// the change and the credit shown live, the three refusals, scanner bursts
// wherever the focus is, and a large customer list.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { demarrer, ouvrirModule, HORLOGE_ESSAI } from './outils.js';
import { FIXTURE, clientsNombreux } from './caisse-donnees.js';

let app;
// The fixture's receipt is REC-2026-000001: the next one is 000002 in 2026.
before(async () => { app = await demarrer({ avant: FIXTURE, horloge: HORLOGE_ESSAI }); });
after(async () => { await app?.fermer(); });

// Each test starts on a fresh till (leaving the module empties the cart).
beforeEach(async () => {
  const { page } = app;
  await ouvrirModule(page, 'dashboard');
  await ouvrirModule(page, 'caisse');
  await page.locator('#champ-scan').waitFor();
  await page.waitForFunction(() => document.activeElement?.id === 'champ-scan');
});

// A scanner: the code a few milliseconds a key, then Enter.
async function rafale(page, code) {
  await page.keyboard.type(code, { delay: 4 });
  await page.keyboard.press('Enter');
}
// Typing by hand: well apart.
const aLaMain = (page, texte) => page.keyboard.type(texte, { delay: 90 });

// Tab until the element has the focus (keyboard only).
async function tabVers(page, cible, max = 60) {
  for (let i = 0; i < max; i++) {
    if (await cible.evaluate((el) => el === document.activeElement)) return;
    await page.keyboard.press('Tab');
  }
  throw new Error('élément jamais atteint au clavier');
}

const panier = (page) => page.getByTestId('panier');
const lignes = (page) => panier(page).locator('.ligne-panier');
async function attendreLignes(page, n) {
  await page.waitForFunction((n) => document.querySelectorAll('.ligne-panier').length === n, n);
}
const texte = async (loc) => (await loc.textContent()).replace(/\s+/g, ' ').trim();

test('une vente entière au clavier : trois codes dont un inconnu, quantité, remise, client, mode, validation, reçu', async () => {
  const { page, contexte } = app;
  await rafale(page, '6001234567890');
  await attendreLignes(page, 1);
  await rafale(page, 'art-0002');  // an article code, in any case
  await attendreLignes(page, 2);
  await rafale(page, '999888777');
  const dialogue = page.getByTestId('dialogue-article');
  await dialogue.getByRole('heading', { name: "Code inconnu : créer l'article" }).waitFor();
  assert.equal(await dialogue.getByLabel('Code-barres (facultatif)').inputValue(), '999888777');
  await page.waitForFunction(() => document.activeElement?.name === 'nom');
  await aLaMain(page, 'Bougie');
  await page.keyboard.press('Tab');
  await aLaMain(page, '250');
  await page.keyboard.press('Enter');
  await dialogue.waitFor({ state: 'detached' });
  await attendreLignes(page, 3);
  assert.match(await texte(lignes(page).nth(2)), /Bougie/);

  // Three rice bags instead of one.
  const quantite = lignes(page).nth(0).getByLabel('Quantité');
  await tabVers(page, quantite);
  await page.keyboard.press('Control+A');
  await aLaMain(page, '3');
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => document.querySelector('[data-testid="total"]').textContent.includes('11'));
  assert.match(await texte(lignes(page).nth(0).getByTestId('montant-ligne')), /^9\s600 FCFA$/);

  await tabVers(page, page.getByLabel('Remise (FCFA)'));
  await aLaMain(page, '350');
  // 9 600 + 1 500 + 250 − 350
  await page.waitForFunction(() => /11\s000/.test(document.querySelector('[data-testid="total"]').textContent));

  await tabVers(page, page.getByLabel('Client', { exact: true }));
  await page.keyboard.press('ArrowDown');  // Moussa Issa, the first customer
  await page.waitForFunction(() => document.querySelector('#choix-client').value === 'cli-2');

  await tabVers(page, page.getByRole('button', { name: 'Crédit', exact: true }));
  await page.keyboard.press('Enter');
  const montant = page.getByLabel('Déjà payé (FCFA)');
  await montant.waitFor();
  assert.equal(await montant.inputValue(), '0');
  await tabVers(page, montant);
  await page.keyboard.press('Control+A');
  await aLaMain(page, '1000');
  await page.getByTestId('reste-credit').filter({ hasText: '10' }).waitFor();
  assert.match(await texte(page.getByTestId('reste-credit')), /^Reste en crédit : 10\s000 FCFA \(Moussa Issa\)$/);
  await page.keyboard.press('Enter');

  const confirmation = page.getByTestId('dialogue-confirmation');
  await confirmation.getByRole('heading', { name: 'Je valide cette vente ?' }).waitFor();
  await page.waitForFunction(() => document.activeElement?.textContent === 'Oui, valider');
  const resume = await texte(confirmation.getByTestId('resume-confirmation'));
  assert.match(resume, /^Total : 11\s000 FCFA · Payé : 1\s000 FCFA · Crédit : 10\s000 FCFA \(Moussa Issa\)$/);
  assert.deepEqual((await confirmation.locator('li').allTextContents()).map((t) => t.replace(/\s+/g, ' ')),
    ['3 × Riz parfumé 5 kg : 9 600 FCFA', '1 × Huile 1 L : 1 500 FCFA', '1 × Bougie : 250 FCFA']);
  await page.keyboard.press('Enter');

  await page.getByRole('status').filter({ hasText: 'Vente REC-2026-000002 enregistrée' }).waitFor();
  // The state after a sale: cart emptied, customer and mode reset, the scan field focused again.
  await confirmation.waitFor({ state: 'detached' });
  assert.ok(await panier(page).getByText('Le panier est vide.').isVisible());
  assert.equal(await page.locator('#choix-client').inputValue(), '');
  assert.equal(await page.getByRole('button', { name: 'Espèces' }).getAttribute('aria-pressed'), 'true');
  assert.equal(await page.getByLabel('Montant reçu (FCFA)').inputValue(), '');
  assert.equal(await page.getByLabel('Remise (FCFA)').inputValue(), '');
  await page.waitForFunction(() => document.activeElement?.id === 'champ-scan');
  assert.match(await texte(page.getByTestId('derniere-vente')), /✓ REC-2026-000002 · 11\s000 FCFA/);
  // Moussa now owes the remainder.
  assert.match(await page.locator('#choix-client option[value="cli-2"]').textContent(), /Moussa Issa · doit 10\s000 FCFA/);

  const [recu] = await Promise.all([
    contexte.waitForEvent('page'),
    (async () => {
      await tabVers(page, page.getByRole('button', { name: 'Imprimer le reçu' }));
      await page.keyboard.press('Enter');
    })(),
  ]);
  await recu.waitForLoadState();
  // The real ticket: its number, the customer, the lines, what remains and when.
  const ticket = (await recu.locator('body').innerText()).replace(/\s+/g, ' ');
  assert.match(ticket, /Reçu n° REC-2026-000002/);
  assert.match(ticket, /Client : Moussa Issa/);
  assert.match(ticket, /Riz parfumé 5 kg 3 × 3 200 9 600/);
  assert.match(ticket, /TOTAL 11 000 FCFA Payé \(Espèces\) 1 000 FCFA Reste à payer 10 000 FCFA Échéance \d{2}\/\d{2}\/\d{4}/);
  await recu.close();

  // The A4 invoice, opened once however fast the button is pressed twice.
  let onglets = 0;
  const compter = () => onglets++;
  contexte.on('page', compter);
  const [facture] = await Promise.all([
    contexte.waitForEvent('page'),
    page.getByRole('button', { name: 'Facture A4' }).dblclick(),
  ]);
  await facture.waitForLoadState();
  const a4 = (await facture.locator('body').innerText()).replace(/\s+/g, ' ');
  assert.match(a4, /FACTURE N° REC-2026-000002/);
  assert.match(a4, /Client : Moussa Issa · 90 11 22 33/);
  assert.match(a4, /TOTAL 11 000 FCFA Déjà payé 1 000 FCFA Reste à payer 10 000 FCFA/);
  assert.match(a4, /À payer avant le \d{2}\/\d{2}\/\d{4}\./);
  await page.waitForTimeout(800);
  contexte.off('page', compter);
  assert.equal(onglets, 1, 'un double clic ouvre la facture une fois');
  await facture.close();

  const ventes = JSON.parse(await app.lireCle('kobel-durim-ventes-v1'));
  const v = ventes[0];
  assert.equal(v.numero, 'REC-2026-000002');
  assert.equal(v.clientId, 'cli-2');
  assert.deepEqual([v.total, v.paye, v.remise, v.mode, v.origine, v.magasinId], [11000, 1000, 350, 'Espèces', 'caisse', 'principal']);
  assert.match(v.echeance, /^\d{4}-\d{2}-\d{2}$/);
  assert.deepEqual(v.lignes.map((l) => [l.libelle, l.quantite, l.prixUnitaire]),
    [['Riz parfumé 5 kg', 3, 3200], ['Huile 1 L', 1, 1500], ['Bougie', 1, 250]]);
  const articles = JSON.parse(await app.lireCle('kobel-durim-articles-v1'));
  assert.equal(articles.find((a) => a.nom === 'Bougie').codeBarres, '999888777');
});

const tuile = (page, code) => page.getByTestId(`tuile-${code}`);
const total = (page) => texte(page.getByTestId('total'));

test('la monnaie à rendre et le reste en crédit se montrent à mesure de la saisie', async () => {
  const { page } = app;
  await tuile(page, 'ART-0001').click();
  await attendreLignes(page, 1);
  assert.match(await texte(tuile(page, 'ART-0001')), /ART-0001 · stock \d+$/);
  const montant = page.getByLabel('Montant reçu (FCFA)');
  assert.match(await montant.getAttribute('placeholder'), /^3\s200$/);
  await montant.fill('5000');
  await page.getByTestId('a-rendre').waitFor();
  assert.match(await texte(page.getByTestId('a-rendre')), /^À rendre : 1\s800 FCFA$/);
  assert.equal(await page.getByTestId('reste-credit').count(), 0);
  await montant.fill('1000');
  await page.getByTestId('reste-credit').waitFor();
  assert.equal(await page.getByTestId('a-rendre').count(), 0);
  assert.match(await texte(page.getByTestId('reste-credit')), /^Reste en crédit : 2\s200 FCFA$/);
  await page.locator('#choix-client').selectOption('cli-1');
  await page.getByTestId('reste-credit').filter({ hasText: 'Awa Diallo' }).waitFor();
  assert.match(await texte(page.getByTestId('reste-credit')), /^Reste en crédit : 2\s200 FCFA \(Awa Diallo\)$/);
  assert.match(await page.locator('#choix-client option[value="cli-1"]').textContent(), /^Awa Diallo · doit 8\s000 FCFA$/);
  // "Crédit" sets what is already paid to 0; another mode empties it (the exact total).
  await page.getByRole('button', { name: 'Crédit', exact: true }).click();
  await page.getByLabel('Déjà payé (FCFA)').waitFor();
  assert.equal(await page.getByLabel('Déjà payé (FCFA)').inputValue(), '0');
  assert.match(await texte(page.getByTestId('reste-credit')), /3\s200 FCFA/);
  await page.getByRole('group', { name: 'Mode de paiement' }).getByRole('button', { name: 'Mobile money' }).click();
  await page.getByLabel('Montant reçu (FCFA)').waitFor();
  assert.equal(await page.getByLabel('Montant reçu (FCFA)').inputValue(), '');
  await page.waitForFunction(() => !document.querySelector('[data-testid="reste-credit"]'));
});

test('les trois refus de la validation, chacun sur la ligne d\'erreur', async () => {
  const { page } = app;
  const erreur = page.getByTestId('erreur-caisse');
  const valider = page.getByRole('button', { name: 'Valider la vente' });
  assert.ok(await valider.isDisabled(), 'panier vide : bouton inactif');
  await tuile(page, 'ART-0001').click();
  await attendreLignes(page, 1);
  // A discount equal to the total.
  await page.getByLabel('Remise (FCFA)').fill('3200');
  await page.waitForFunction(() => /^\s*Total\s*0\s*FCFA/.test(document.querySelector('[data-testid="total"]').textContent));
  await valider.click();
  await erreur.filter({ hasText: 'Ajoutez au moins un article.' }).waitFor();
  assert.equal(await erreur.getAttribute('role'), 'alert');

  await page.getByLabel('Remise (FCFA)').fill('');
  await page.getByLabel('Montant reçu (FCFA)').fill('1000');
  await valider.click();
  await erreur.filter({ hasText: 'Il reste' }).waitFor();
  assert.match(await texte(erreur), /^Il reste 2\s200 FCFA à payer : choisissez le client qui doit cette somme\.$/);
  // The customer list is what is asked for: marked, tied to the message, and under the keyboard.
  const choixClient = page.locator('#choix-client');
  assert.equal(await choixClient.getAttribute('aria-invalid'), 'true');
  assert.equal(await choixClient.getAttribute('aria-describedby'), await erreur.getAttribute('id'));
  await page.waitForFunction(() => document.activeElement?.id === 'choix-client');

  // Awa owes 8 000 and may owe 10 000: 2 200 more is refused, 2 000 passes.
  // Each message follows what is typed after it, without a new validation.
  await page.locator('#choix-client').selectOption('cli-1');
  await erreur.filter({ hasText: 'plafond' }).waitFor();
  assert.match(await texte(erreur), /^Ce crédit dépasse le plafond accordé à ce client \(10\s000 FCFA\)\.$/);
  await valider.click();
  await erreur.filter({ hasText: 'plafond' }).waitFor();
  assert.equal(await page.getByTestId('dialogue-confirmation').count(), 0);
  await page.getByLabel('Montant reçu (FCFA)').fill('1200');
  await erreur.waitFor({ state: 'hidden' });
  await valider.click();
  await page.getByTestId('dialogue-confirmation').waitFor();
  await page.getByRole('button', { name: 'Corriger' }).click();
  await page.getByTestId('dialogue-confirmation').waitFor({ state: 'detached' });
  assert.equal(await lignes(page).count(), 1, 'le panier reste tel quel');
});

test('à 1024 × 768, un long panier dit combien de lignes il compte et garde le total et « Valider la vente » en vue', async () => {
  const { page } = app;
  const taille = page.viewportSize();
  await page.setViewportSize({ width: 1024, height: 768 });
  try {
    for (let i = 1; i <= 8; i++) {
      await page.locator('#champ-libre').fill(`Ligne ${i}`);
      await page.locator('#champ-montant-libre').fill(String(100 * i));
      await page.locator('#champ-montant-libre').press('Enter');
      await attendreLignes(page, i);
    }
    assert.equal(await texte(page.getByTestId('nombre-lignes')), '8 lignes');
    const liste = panier(page).locator('.lignes-panier');
    const { haut, visible } = await liste.evaluate((el) => ({ haut: el.scrollHeight, visible: el.clientHeight }));
    assert.ok(haut > visible, 'the lines scroll inside the cart');
    assert.ok(visible >= 2 * (await lignes(page).first().evaluate((el) => el.offsetHeight)), 'at least two lines in view');
    for (const cible of [page.getByTestId('total'), page.getByRole('button', { name: 'Valider la vente' })]) {
      const b = await cible.boundingBox();
      assert.ok(b && b.y + b.height <= 768, 'in view');
    }
  } finally {
    await page.setViewportSize(taille);
  }
});

test('une rafale de douchette dans le champ du montant est un scan : ni saisie, ni validation', async () => {
  const { page } = app;
  await tuile(page, 'ART-0001').click();
  await attendreLignes(page, 1);
  const montant = page.getByLabel('Montant reçu (FCFA)');
  await montant.click();
  await aLaMain(page, '5000');
  await page.getByTestId('a-rendre').waitFor();
  await rafale(page, '3017620422003');
  await attendreLignes(page, 2);
  assert.equal(await montant.inputValue(), '5000', 'le code n\'est pas entré dans le montant');
  await page.waitForTimeout(300);
  assert.equal(await page.getByTestId('dialogue-confirmation').count(), 0, 'son Entrée ne valide pas');
  assert.match(await total(page), /4\s700/);
  // The same field still takes Enter typed by hand: that validates.
  await montant.press('Enter');
  await page.getByTestId('dialogue-confirmation').waitFor();

  // While the confirmation is open, a scan neither confirms nor changes the
  // cart shown; it comes after the dialog closes.
  await rafale(page, 'ART-0003');
  await page.waitForTimeout(300);
  assert.ok(await page.getByTestId('dialogue-confirmation').isVisible(), 'toujours ouverte');
  assert.equal(await lignes(page).count(), 2);
  await page.getByRole('button', { name: 'Corriger' }).click();
  await attendreLignes(page, 3);
  assert.match(await texte(lignes(page).nth(2)), /Savon de Marseille/);
  // A scanner that ends its codes with Tab: the same, and the focus stays put.
  await montant.click();
  await page.keyboard.type('6001234567890', { delay: 4 });
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => document.querySelector('[name="quantite-0"]').value === '2');
  assert.equal(await montant.inputValue(), '5000');
  assert.ok(await montant.evaluate((el) => el === document.activeElement));
  const ventes = JSON.parse(await app.lireCle('kobel-durim-ventes-v1'));
  assert.ok(!ventes.some((v) => v.total === 4700), 'rien n\'a été enregistré');
});

test('une rafale pendant la création d\'un article va dans son code-barres, jamais dans le nom', async () => {
  const { page } = app;
  await page.getByRole('button', { name: 'Article', exact: true }).click();
  const dialogue = page.getByTestId('dialogue-article');
  await dialogue.getByRole('heading', { name: 'Nouvel article' }).waitFor();
  await page.waitForFunction(() => document.activeElement?.name === 'nom');
  await rafale(page, '4006381333931');
  await page.waitForFunction(() => document.querySelector('[name="codeBarres"]').value === '4006381333931');
  assert.equal(await dialogue.getByLabel("Nom de l'article").inputValue(), '');
  assert.ok(await dialogue.isVisible(), 'son Entrée n\'a rien créé');
  // Typed by hand, the name goes where it is typed.
  await aLaMain(page, 'Cahier');
  assert.equal(await dialogue.getByLabel("Nom de l'article").inputValue(), 'Cahier');
  // A barcode already used: the message, and the dialog stays.
  await dialogue.getByLabel('Code-barres (facultatif)').fill('6001234567890');
  await dialogue.getByLabel('Prix de vente (FCFA)').fill('600');
  await dialogue.getByRole('button', { name: 'Créer et ajouter' }).click();
  await dialogue.getByText('Ce code-barres est déjà utilisé par un autre article.').waitFor();
  assert.match(await texte(page.getByTestId('erreur-caisse')), /Ce code-barres est déjà utilisé/);
  await page.keyboard.press('Escape');
  await dialogue.waitFor({ state: 'detached' });
  assert.ok(await panier(page).getByText('Le panier est vide.').isVisible());
});

test('un nouveau client depuis la caisse est choisi aussitôt', async () => {
  const { page } = app;
  await page.getByRole('button', { name: 'Nouveau client' }).click();
  const dialogue = page.getByTestId('dialogue-client');
  await dialogue.getByRole('heading', { name: 'Nouveau client' }).waitFor();
  await dialogue.getByLabel('Nom').fill('awa diallo ');
  await dialogue.getByRole('button', { name: 'Enregistrer' }).click();
  await dialogue.getByText('Un client porte déjà ce nom.').waitFor();
  await dialogue.getByLabel('Nom').fill('Fatouma Hamani');
  await dialogue.getByLabel('Téléphone').fill('99 88 77 66');
  await dialogue.getByRole('button', { name: 'Enregistrer' }).click();
  await dialogue.waitFor({ state: 'detached' });
  const choisi = await page.locator('#choix-client').evaluate((s) => s.options[s.selectedIndex].text);
  assert.equal(choisi, 'Fatouma Hamani');
});

test('avec 2 000 clients, le choix du client se cherche par nom, code ou téléphone et montre ce que chacun doit', async () => {
  const k = await demarrer({ avant: clientsNombreux(2000) });
  try {
    const { page } = k;
    await ouvrirModule(page, 'caisse');
    const choix = page.locator('#choix-client');
    const options = () => choix.locator('option').allTextContents();
    // Not 2 000 options at once: the first ones, and how to find the others.
    const d = await options();
    assert.equal(d[0], 'Client comptant (sans nom)');
    assert.ok(d.length <= 52, `${d.length} options`);
    assert.match(d.at(-1), /1\s950 autres : précisez la recherche/);
    assert.match(d[1], /^Client 2000 · doit 1\s500 FCFA$/);
    assert.equal(d[2], 'Client 1999');

    const cherche = page.getByLabel('Chercher un client');
    await cherche.fill('client 137');
    await page.waitForFunction(() => document.querySelectorAll('#choix-client option').length === 12);
    assert.deepEqual((await options()).slice(0, 3), ['Client comptant (sans nom)', 'Client 1379', 'Client 1378']);
    assert.match((await options())[10], /^Client 1370 · doit 1\s500 FCFA$/);
    assert.equal((await options())[11], 'Client 137');
    await cherche.fill('CLI-0420');
    await page.waitForFunction(() => document.querySelectorAll('#choix-client option').length === 2);
    assert.match((await options())[1], /^Client 420 · doit 1\s500 FCFA$/);
    await cherche.fill('000777');  // a phone number
    await page.waitForFunction(() => document.querySelectorAll('#choix-client option').length === 2);
    assert.equal((await options())[1], 'Client 777');
    // Enter takes the first match.
    await cherche.press('Enter');
    await page.waitForFunction(() => document.querySelector('#choix-client').value === 'cli-777');
    assert.deepEqual(k.erreursPage, []);
  } finally {
    await k.fermer();
  }
});
